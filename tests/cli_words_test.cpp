// Whole-program runs of the words that ask something of the program, and of
// the options that name a port or a base: what each prints, its exit code,
// and whether it touched the board's memory file or the trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/version.h"
#include "child_process.h"
#include "cli_fixture.h"
#include "whole_file.h"
#include "expected_output.h"

namespace emuload::testing {
namespace {

struct WordCase {
  std::vector<std::string> Args;
  int Code;
  std::string OutStart;  ///< standard output begins with this
  std::string Err;       ///< standard error, whole
  bool Touched;          ///< the memory file and the trace were made
};

TEST_F(Cli, QuestionsAreAnsweredWithoutTouchingTheBoardAndOptionsAreRefusedBeforeIt) {
  const std::string version = std::string("emuload ") + kVersion + "\n";
  const std::vector<WordCase> cases = {
      {{"--help"}, 0, "usage: emuload IMAGE", "", false},
      {{"-h"}, 0, "usage: emuload IMAGE", "", false},
      {{"-HELP", "-slow"}, 0, "usage: emuload IMAGE", "", false},
      {{"-?"}, 0, "usage: emuload IMAGE", "", false},
      {{"--version"}, 0, version, "", false},
      {{"-Version"}, 0, version, "", false},
      // A malformed base is refused after the banner, before the port is opened.
      {{"fw.bin", "-base=0xZZ"},
       1,
       kBannerLine,
       "emuload: -base=0xZZ: not an address; give -base=0xHEX (hexadecimal after 0x) or -base=DECIMAL, from 0 to "
       "0xFFFFFFFF\n",
       false},
      {{"fw.bin", "-BASE=0x100000000"}, 1, kBannerLine, "", false},
      // A file with such a name stays reachable through its path.
      {{"./--help", "-nosound"}, 2, kBannerLine + "set prg. mode\r\nopen binary file './--help'\r\n", "", true},
  };
  for (const WordCase& c : cases) {
    SCOPED_TRACE(c.Args[0] + (c.Args.size() > 1 ? " " + c.Args[1] : ""));
    const ChildResult r = RunChild(c.Args, Sim());
    EXPECT_EQ(r.Code, c.Code);
    EXPECT_TRUE(r.Out.starts_with(c.OutStart)) << r.Out;
    if (!c.Err.empty() || c.Code == 0) {
      EXPECT_EQ(r.Err, c.Err);
    }
    EXPECT_EQ(!dir.Entries().empty(), c.Touched);
    std::filesystem::remove(board);
    std::filesystem::remove(trace);
  }
}

TEST_F(Cli, TheHelpNamesEveryWordAndOption) {
  const ChildResult r = RunChild({"--help"}, Sim());
  ASSERT_EQ(r.Code, 0);
  for (const char* word : {"-reset", "-test", "-info", "-ports", "--help", "--version", "-slow", "-nosound", "-watch",
                           "-base=", "-port=", "EMULOAD_PORT", "EMULOAD_TRACE", "sim:FILE", "ftdi", "io:0xBASE"}) {
    EXPECT_NE(r.Out.find(word), std::string::npos) << word;
  }
}

TEST_F(Cli, ThePortOptionWinsOverTheEnvironmentInEveryRun) {
  const std::string other = dir.Path("other.bin");
  Child::Options options = Sim();
  // The environment names a port that does not exist.
  options.Env["EMULOAD_PORT"] = "/nonexistent/parport0";
  for (const auto& args : {std::vector<std::string>{"-reset", "-nosound", "-PORT=sim:" + other},
                           std::vector<std::string>{"-test", "-port=SIM:" + other}}) {
    SCOPED_TRACE(args[0]);
    std::filesystem::remove(other);
    const ChildResult r = RunChild(args, options);
    // The line test ends at the end of its input, as a break.
    EXPECT_EQ(r.Code, args[0] == "-test" ? 255 : 0) << r.Err;
    EXPECT_TRUE(std::filesystem::exists(other)) << "the board of -port= was used";
  }
  // And in a programming run, where the options follow the image.
  WriteBytes(dir.Path("fw.bin"), RandomImage(100, 7));
  const ChildResult r = RunChild({dir.Path("fw.bin"), "-nosound", "-port=sim:" + other}, options);
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(WholeFile<Bytes>(other), Programmed(RandomImage(100, 7)));
}

}  // namespace
}  // namespace emuload::testing
