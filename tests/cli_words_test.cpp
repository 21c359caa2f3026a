// Whole-program runs of the words that ask something of the program, and of
// the options that name a port or a base: what each prints, its exit code,
// and whether it touched the board's memory file or the trace.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/version.h"
#include "child_process.h"
#include "cli_fixture.h"
#include "expected_output.h"
#include "vcd_reader.h"
#include "whole_file.h"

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
  for (const char* word :
       {"-reset",    "-test",        "-info",         "-ports",   "--help",   "--version", "-slow",   "-nosound",
        "-watch",    "-base=",       "-port=",        "-fill=",   "-format=", "--base=",   "--port=", "--fill=",
        "--format=", "EMULOAD_PORT", "EMULOAD_TRACE", "sim:FILE", "ftdi",     "io:0xBASE"}) {
    EXPECT_NE(r.Out.find(word), std::string::npos) << word;
  }
  // The double-dash spellings and the refusal of the misspelt value words
  // are said of all four, as the README and the manual page say them.
  std::string prose = r.Out;
  std::replace(prose.begin(), prose.end(), '\n', ' ');
  EXPECT_NE(prose.find("--base=, --port=, --fill= and --format= are -base=, -port=, -fill= and -format=."),
            std::string::npos)
      << r.Out;
  EXPECT_NE(prose.find("a misspelt -base, -port, -fill or -format"), std::string::npos) << r.Out;
  // The help fits a terminal of 80 columns.
  std::size_t longest = 0;
  for (std::size_t at = 0; at < r.Out.size();) {
    const std::size_t end = std::min(r.Out.find('\n', at), r.Out.size());
    longest = std::max(longest, end - at);
    at = end + 1;
  }
  EXPECT_LE(longest, 79U);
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

/// The words after the first that a run passes over are named on standard
/// error, with the nearest known word; the run goes on. A misspelt value
/// word is refused before the board is touched, with its right spelling;
/// the GNU spellings of the value words are the words themselves.
TEST_F(Cli, WordsPassedOverAreNamedAndMisspeltValueWordsAreRefused) {
  const auto image = RandomImage(3000, 51);
  const std::string fw = dir.Path("fw.bin");
  WriteBytes(fw, image);
  const std::vector<std::uint8_t> before(8192, 0x44);
  const std::vector<std::uint8_t> from_16(image.begin() + 16, image.end());
  std::vector<std::uint8_t> filled_ff(8192, 0xFF);
  std::copy(image.begin(), image.end(), filled_ff.begin());
  // A raw binary whose first bytes read as an Intel HEX record (LDA 0x1030).
  const std::vector<std::uint8_t> lda = {0x3A, 0x30, 0x10, 0xD3, 0x00, 0x76};
  const std::string lda_file = dir.Path("lda.bin");
  WriteBytes(lda_file, lda);
  struct Case {
    std::vector<std::string> Args;
    int Code;
    std::string Out;
    std::string Err;
    std::vector<std::uint8_t> Memory;  ///< the board's memory after the run
    bool Traced;                       ///< the port was opened (the trace was made)
  };
  const std::string refused = "not understood, and not passed over: ";
  const std::vector<Case> cases = {
      {{fw, "-nosund"},
       0,
       ProgrammingRunOutput(fw, 3000),
       "emuload: unknown word '-nosund' passed over; did you mean -nosound?\n",
       Programmed(image),
       true},
      {{fw, "-verify", "-nosound"},
       0,
       ProgrammingRunOutput(fw, 3000),
       "emuload: unknown word '-verify' passed over\n",
       Programmed(image),
       true},
      {{fw, "--base=0x10", "-nosound"}, 0, ProgrammingRunOutput(fw, 2984), "", Programmed(from_16), true},
      {{fw, "-nosound", "--PORT=sim:" + board}, 0, ProgrammingRunOutput(fw, 3000), "", Programmed(image), true},
      {{fw, "--fill=0xFF", "-nosound"}, 0, ProgrammingRunOutput(fw, 3000), "", filled_ff, true},
      {{lda_file, "-nosound", "--Format=raw"}, 0, ProgrammingRunOutput(lda_file, 6), "", Programmed(lda), true},
      {{fw, "-BSAE=0x10", "-nosound"},
       1,
       kBannerLine,
       "emuload: word '-BSAE=0x10' " + refused + "emuload has no option -BSAE=; did you mean -base=0x10?\n",
       before,
       false},
      {{fw, "-base", "0xE000"},
       1,
       kBannerLine,
       "emuload: word '-base' " + refused + "that would program the wrong addresses; write -base=0xE000\n",
       before,
       false},
      {{fw, "-nosound", "-base:E000"},
       1,
       kBannerLine,
       "emuload: word '-base:E000' " + refused + "that would program the wrong addresses; write -base=0xE000\n",
       before,
       false},
      {{fw, "-port", "-nosound"},
       1,
       kBannerLine,
       "emuload: word '-port' " + refused + "that would open another port; write -port=PORT\n",
       before,
       false},
      {{"-reset", "--Port", "sim:" + board},
       1,
       kBannerLine,
       "emuload: word '--Port' " + refused + "that would open another port; write -port=sim:" + board + "\n",
       before,
       false},
      {{"-info", fw, "--base", "16"},
       1,
       "",
       "emuload: word '--base' " + refused + "that would program the wrong addresses; write -base=16\n",
       before,
       false},
      {{"-info", fw, "-port=sim:x"},
       0,
       "format: raw",
       "emuload: word '-port=sim:x' passed over: -info does not take it\n",
       before,
       false},
      {{fw, "-nosound", "-reset"},
       0,
       ProgrammingRunOutput(fw, 3000),
       "emuload: word '-reset' passed over: it chooses a run of its own, as the first word (emuload -reset ...)\n",
       Programmed(image),
       true},
  };
  for (const Case& c : cases) {
    std::string args;
    for (const std::string& arg : c.Args) {
      args += " " + arg;
    }
    SCOPED_TRACE(args);
    WriteBytes(board, before);
    std::filesystem::remove(trace);
    Child::Options options = Sim();
    // A word meant for the port that were passed over would meet this.
    options.Env["EMULOAD_PORT"] = "/nonexistent/parport0";
    if (std::find(c.Args.begin(), c.Args.end(), "--PORT=sim:" + board) == c.Args.end()) {
      options.Env["EMULOAD_PORT"] = "sim:" + board;
    }
    const ChildResult r = RunChild(c.Args, options);
    EXPECT_EQ(r.Code, c.Code);
    if (c.Code == 0 && c.Args[0] == "-info") {
      EXPECT_TRUE(r.Out.starts_with(c.Out)) << r.Out;
    } else {
      EXPECT_EQ(r.Out, c.Out);
    }
    EXPECT_EQ(r.Err, c.Err);
    EXPECT_EQ(WholeFile<Bytes>(board), c.Memory);
    EXPECT_EQ(std::filesystem::exists(trace), c.Traced);
  }
}

/// A known word that the run does not take is named as passed over, and
/// the run is what it would be without it.
TEST_F(Cli, AWordTheLineTestDoesNotTakeIsNamed) {
  Child::Options options = Sim();
  options.StdinData = std::string(24, 'k');
  const ChildResult r = RunChild({"-test", "-slow", "-nosound"}, options);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, kLineTestOutput);
  EXPECT_EQ(r.Err,
            "emuload: word '-slow' passed over: the line test (-test) does not take it\n"
            "emuload: word '-nosound' passed over: the line test (-test) does not take it\n");
  const auto traced = ReadTrace(trace);
  ASSERT_GE(traced.size(), 2U);
  EXPECT_LT(traced[6].TimeNs - traced[5].TimeNs, 1'000'000U) << "no slow holds";
}

/// A missing or unreadable image keeps "can't open file" on the console and
/// says why on standard error; the board's memory is as it was.
TEST_F(Cli, AnImageThatCannotBeOpenedSaysWhy) {
  const std::string missing = dir.Path("missing.hex");
  const std::string locked = dir.Path("locked.bin");
  WriteBytes(locked, RandomImage(100, 52));
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.Path("").c_str(), 0777), 0);
  struct Case {
    std::string Image;
    std::string Reason;
  };
  for (const Case& c : {Case{missing, "No such file or directory"}, Case{locked, "Permission denied"}}) {
    SCOPED_TRACE(c.Image);
    std::filesystem::remove(board);
    std::filesystem::remove(trace);
    Child::Options options = Sim();
    options.AsNobody = true;  // root reads any file
    const ChildResult r = RunChild({c.Image, "-nosound"}, options);
    EXPECT_EQ(r.Code, 2);
    EXPECT_EQ(r.Out, HaltedRunOutput(c.Image, "can't open file"));
    EXPECT_EQ(r.Err, "emuload: " + c.Image + ": " + c.Reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(board)) << "the refused run makes no board memory file";
    const auto traced = ReadTrace(trace);
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced.back().Value, 0x05) << "back in read mode";
  }
}

}  // namespace
}  // namespace emuload::testing
