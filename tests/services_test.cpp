#include <gtest/gtest.h>

#include "fakes.h"

namespace emuload::testing {
namespace {

using platform::ProgramEnd;

TEST(Services, WritesCountsInPlainDecimal) {
  FakePlatform p;
  for (const unsigned n : {0U, 1U, 255U, 8192U}) p.services.WriteText(n);
  p.services.WriteLine();
  EXPECT_EQ(p.console.out, "012558192\r\n");
}

TEST(Services, FatalErrorReportsThreeDigitsAndTheCodeLocation) {
  struct Case {
    unsigned number;
    platform::FaultSite site;
    std::string report;
  };
  for (const Case& c : {Case{5, {0x0001, 0x0120}, "Runtime error 005 at 0001:0120.\r\n"},
                        Case{201, {0xABCD, 0x00EF}, "Runtime error 201 at ABCD:00EF.\r\n"},
                        Case{21, {0, 0}, "Runtime error 021 at 0000:0000.\r\n"}}) {
    FakePlatform p;
    try {
      p.services.FatalError(c.number, c.site);
      ADD_FAILURE() << "FatalError returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.code, c.number);
    }
    EXPECT_EQ(p.console.out, c.report);
  }
}

TEST(Services, ABreakEndsTheProgramRightAfterTheNextOutputCompletes) {
  FakePlatform p;
  p.services.WriteText("before");
  p.brk.requested = true;
  try {
    p.services.WriteLine("the next line");
    ADD_FAILURE() << "the break was not taken";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.code, 255);
  }
  EXPECT_EQ(p.console.out, "beforethe next line\r\n^C\r\n");
}

TEST(Services, ArgumentsAreShortStringsButFileNamesStayWhole) {
  const std::string long_name(400, 'q');
  FakePlatform p({"-TEST", "a b", long_name});
  EXPECT_EQ(p.services.ArgCount(), 3U);
  EXPECT_EQ(p.services.ArgText(1), "-TEST");
  EXPECT_EQ(p.services.ArgText(2), "a b") << "a blank inside an argument keeps it one argument";
  EXPECT_EQ(p.services.ArgText(3).Length(), 255);
  EXPECT_EQ(p.services.ArgWhole(3), long_name);
  EXPECT_EQ(p.services.ArgText(4).Length(), 0);
  EXPECT_EQ(p.services.ArgText(0).Length(), 0);
  EXPECT_EQ(FakePlatform().services.ArgCount(), 0U);
}

TEST(Services, OpenErrorsWaitToBeTakenAndAreTakenOnce) {
  FakePlatform p;
  p.files.open_error = ENOENT;
  p.services.OpenBlockFile("x");
  EXPECT_EQ(p.services.TakeIoResult(), ENOENT);
  EXPECT_EQ(p.services.TakeIoResult(), 0);
}

/// Files whose reads are interrupted once before they deliver.
class InterruptedFiles final : public platform::BlockFiles {
 public:
  int Open(const std::string&) override { return 0; }
  platform::ReadResult Read(std::span<std::uint8_t> buffer) override {
    if (calls++ == 0) return {2, EINTR};
    const std::size_t n = std::min<std::size_t>(buffer.size(), 3);
    return {n, 0};
  }
  int calls = 0;
};

TEST(Services, AnInterruptedReadGoesOnUnlessABreakIsPending) {
  FakePlatform p;
  InterruptedFiles files;
  platform::Services services(platform::Devices{p.console, p.clock, p.speaker, p.keyboard, files, p.brk}, {});
  std::array<std::uint8_t, 10> buffer{};
  EXPECT_EQ(services.ReadBlock(buffer), 5U);

  InterruptedFiles broken;
  platform::Services breaking(platform::Devices{p.console, p.clock, p.speaker, p.keyboard, broken, p.brk}, {});
  p.brk.requested = true;
  p.console.out.clear();
  EXPECT_THROW(breaking.ReadBlock(buffer), ProgramEnd);
  EXPECT_EQ(p.console.out, "^C\r\n");
}

}  // namespace
}  // namespace emuload::testing
