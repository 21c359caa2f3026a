#include <gtest/gtest.h>

#include "fakes.h"

namespace emuload::testing {
namespace {

using platform::ProgramEnd;

TEST(Services, WritesCountsInPlainDecimal) {
  FakePlatform p;
  for (const unsigned n : {0U, 1U, 255U, 8192U}) {
    p.Services.WriteText(n);
  }
  p.Services.WriteLine();
  EXPECT_EQ(p.Console.Out, "012558192\r\n");
}

TEST(Services, FatalErrorReportsThreeDigitsAndTheCodeLocation) {
  struct Case {
    unsigned Number;
    platform::FaultSite Site;
    std::string Report;
  };
  for (const Case& c : {Case{5, {0x0001, 0x0120}, "Runtime error 005 at 0001:0120.\r\n"},
                        Case{201, {0xABCD, 0x00EF}, "Runtime error 201 at ABCD:00EF.\r\n"},
                        Case{21, {0, 0}, "Runtime error 021 at 0000:0000.\r\n"}}) {
    FakePlatform p;
    try {
      p.Services.FatalError(c.Number, c.Site);
      ADD_FAILURE() << "FatalError returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.Code, c.Number);
    }
    EXPECT_EQ(p.Console.Out, c.Report);
  }
}

TEST(Services, ABreakEndsTheProgramRightAfterTheNextOutputCompletes) {
  FakePlatform p;
  p.Services.WriteText("before");
  p.Break.Raised = true;
  try {
    p.Services.WriteLine("the next line");
    ADD_FAILURE() << "the break was not taken";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code, 255);
  }
  EXPECT_EQ(p.Console.Out, "beforethe next line\r\n^C\r\n");
}

TEST(Arguments, AreShortStringsButFileNamesStayWhole) {
  const std::string long_name(400, 'q');
  const platform::Arguments args({"-TEST", "a b", long_name});
  EXPECT_EQ(args.ArgCount(), 3U);
  EXPECT_EQ(args.ArgText(1), "-TEST");
  EXPECT_EQ(args.ArgText(2), "a b") << "a blank inside an argument keeps it one argument";
  EXPECT_EQ(args.ArgText(3).Length(), 255);
  EXPECT_EQ(args.ArgWhole(3), long_name);
  EXPECT_EQ(args.ArgText(4).Length(), 0);
  EXPECT_EQ(args.ArgText(0).Length(), 0);
  EXPECT_EQ(platform::Arguments().ArgCount(), 0U);
}

TEST(Services, AFileThatCannotBeOpenedGivesItsFailureWithoutReading) {
  FakePlatform p;
  p.Files.OpenError = ENOENT;
  std::array<std::uint8_t, 4> buffer{};
  const Result<std::size_t> read = p.Services.ReadFile("x", buffer, {1, 2});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.Error().ErrorNumber, ENOENT);
  EXPECT_EQ(p.Console.Out, "") << "the caller reports it";
}

/// Files whose reads are interrupted once, then deliver 3 bytes at a time.
class InterruptedFiles final : public platform::BlockFiles {
 public:
  Status Open(const std::string& /*name*/) override { return {}; }
  Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer) override {
    if (Calls++ == 0) {
      return SystemFailure(EINTR);
    }
    return std::min<std::size_t>(buffer.size(), 3);
  }
  int Calls = 0;
};

TEST(Services, AnInterruptedReadGoesOnUnlessABreakIsPending) {
  FakePlatform p;
  InterruptedFiles files;
  platform::Services services(platform::Devices{p.Console, p.Clock, p.Speaker, p.Keyboard, files, p.Break});
  std::array<std::uint8_t, 10> buffer{};
  const Result<std::size_t> read = services.ReadFile("x", buffer, {1, 2});
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, 10U);

  InterruptedFiles broken;
  platform::Services breaking(platform::Devices{p.Console, p.Clock, p.Speaker, p.Keyboard, broken, p.Break});
  p.Break.Raised = true;
  p.Console.Out.clear();
  EXPECT_THROW((void)breaking.ReadFile("x", buffer, {1, 2}), ProgramEnd);
  EXPECT_EQ(p.Console.Out, "^C\r\n");
}

/// A slow file system: each read gives 512 bytes, and Ctrl-C comes while
/// the first one is under way.
class SlowFiles final : public platform::BlockFiles {
 public:
  explicit SlowFiles(FakeBreak& brk) : brk_(brk) {}
  Status Open(const std::string& /*name*/) override { return {}; }
  Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer) override {
    constexpr std::size_t kAnswer = 512;
    if (++Reads == 1) {
      brk_.Raised = true;
    }
    return std::min(buffer.size(), kAnswer);
  }
  int Reads = 0;

 private:
  FakeBreak& brk_;
};

TEST(Services, ABreakDuringAReadThatGivesItsBytesEndsTheProgramAfterThatRead) {
  FakePlatform p;
  SlowFiles files(p.Break);
  platform::Services services(platform::Devices{p.Console, p.Clock, p.Speaker, p.Keyboard, files, p.Break});
  std::array<std::uint8_t, 8192> buffer{};
  try {
    (void)services.ReadFile("slow.bin", buffer, {1, 2});
    ADD_FAILURE() << "the break was not taken";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code, 255);
  }
  EXPECT_EQ(files.Reads, 1) << "no read after the break";
  EXPECT_EQ(p.Console.Out, "^C\r\n");
}

TEST(Services, ASignalThatIsNoBreakDoesNotCountAsAKey) {
  FakePlatform p;
  p.Keyboard.Keys = {platform::KeyResult::Interrupted, platform::KeyResult::Key};
  p.Services.WaitKey();
  EXPECT_EQ(p.Keyboard.Waits, 2) << "a stop and continue goes on waiting";
  p.Keyboard.Keys = {platform::KeyResult::Interrupted, platform::KeyResult::Key};
  p.Break.Raised = true;
  p.Services.WaitKey();
  EXPECT_EQ(p.Keyboard.Waits, 3) << "a break ends the wait";
}

TEST(Services, AFailedReadEndsThroughTheFatalReportAtTheCallersSite) {
  FakePlatform p;
  p.Files.ReadError = EIO;
  std::array<std::uint8_t, 4> buffer{};
  try {
    (void)p.Services.ReadFile("x", buffer, {0x0001, 0x0120});
    ADD_FAILURE() << "the read failure was not fatal";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.Code, EIO);
  }
  EXPECT_EQ(p.Console.Out, "Runtime error 005 at 0001:0120.\r\n");
}

}  // namespace
}  // namespace emuload::testing
