// Whole-program runs of the first words a newcomer types: an option before
// the image, the GNU spellings of the run words, a run word misspelt, "/?",
// and value words that are none of ours: what each prints on standard
// output and standard error, its exit code, and whether it wrote to the port.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli_fixture.h"
#include "expected_output.h"
#include "vcd_reader.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

/// The state latch's value in read mode, the last write of a run that
/// ended as it should.
constexpr std::uint8_t kReadModeWrite = 0x05;

struct FirstWordCase {
  std::vector<std::string> Args;
  int Code;
  std::string Out;  ///< standard output, whole; or its start where `OutIsStart`
  bool OutIsStart;
  std::string Err;  ///< standard error, whole
  bool WritesPort;  ///< the port was written (the trace was made), ending in read mode
  std::optional<std::string> Keys = std::nullopt;
};

std::vector<std::uint8_t> TextBytes(const std::string& text) { return {text.begin(), text.end()}; }

std::string Joined(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) {
    line += " " + word;
  }
  return line;
}

TEST_F(Cli, TheFirstWordsANewcomerTypesAreAnsweredAsMeant) {
  const std::string fw = dir.Path("fw.bin");
  WriteBytes(fw, RandomImage(3000, 36));
  const std::string sim = "-port=sim:" + board;
  const std::string options_first = "emuload: the image comes first: '";
  const std::string no_file = "' is an option, and no file has that name; to program " + fw + ", write emuload " + fw;
  const std::string usage = "usage: emuload IMAGE";
  const std::string main_c = dir.Path("main.c");
  WriteBytes(main_c, TextBytes("#include <8051.h>\nvoid main(void) {}\n\n"));
  const std::string c_source =
      "it looks like C source; compile and link it first; -format=raw programs its bytes anyway";
  const std::string started = dir.Path("rom.s19");
  WriteBytes(started, TextBytes("S106E00001020313\nS903E0001C\n"));
  const std::string no_port = dir.Path("no-port");
  const std::string one_line = dir.Path("one.bin");
  WriteBytes(one_line, TextBytes("HELLO"));
  const std::vector<FirstWordCase> cases = {
      // An option typed before the image: the run is what the first word
      // asks (a file of that name), told first how to write it.
      {{sim, fw},
       2,
       HaltedRunOutput(sim, "can't open file"),
       false,
       options_first + sim + no_file + " " + sim + "\nemuload: unknown word '" + fw + "' passed over\nemuload: " + sim +
           ": No such file or directory\n",
       true},
      {{"-nosound", fw, "-SLOW"},
       2,
       HaltedRunOutput("-nosound", "can't open file"),
       false,
       options_first + "-nosound" + no_file + " -nosound -SLOW\nemuload: unknown word '" + fw +
           "' passed over\nemuload: -nosound: No such file or directory\n",
       true},
      {{"--base=0x10", fw},
       2,
       HaltedRunOutput("--base=0x10", "can't open file"),
       false,
       options_first + "--base=0x10" + no_file + " --base=0x10\nemuload: unknown word '" + fw +
           "' passed over\nemuload: --base=0x10: No such file or directory\n",
       true},
      // No later word names a file: nothing to say but the file's absence.
      {{"-slow", "-nosound"},
       2,
       HaltedRunOutput("-slow", "can't open file"),
       false,
       "emuload: -slow: No such file or directory\n",
       true},
      // The GNU spellings of the run words are the words.
      {{"--reset", "-nosound"}, 0, kResetRunOutput, false, "", true},
      {{"--RESET", "--nosound"}, 0, kResetRunOutput, false, "", true},
      {{"--test"}, 0, kLineTestOutput, false, "", true, std::string(24, 'k')},
      {{"--ports"}, 0, "sim ", true, "", false},
      {{"--info", fw}, 0, "format: raw\r\nbase: 0x0000\r\nranges: 0x0000-0x0BB7\r\nbytes: 3000\r\n", true, "", false},
      {{"-info", fw}, 0, "format: raw\r\nbase: 0x0000\r\nranges: 0x0000-0x0BB7\r\nbytes: 3000\r\n", true, "", false},
      // DOS's help word.
      {{"/?"}, 0, usage, true, "", false},
      // A run word misspelt is a file name; where there is no such file, the
      // word it was likely meant for is named.
      {{"-rest"},
       2,
       HaltedRunOutput("-rest", "can't open file"),
       false,
       "emuload: -rest: No such file or directory; did you mean -reset?\n",
       true},
      // A port that cannot be opened ends the run before the file's absence
      // is told: the word meant comes after the port's refusal.
      {{"-rest", "-port=" + no_port},
       1,
       kBannerLine,
       false,
       "emuload: cannot open parallel port " + no_port +
           ": No such file or directory (load the parallel port drivers: sudo modprobe parport_pc ppdev)\n"
           "emuload: -port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port\n"
           "emuload: no file is named -rest; did you mean -reset?\n",
       false},
      {{"-tset"},
       2,
       HaltedRunOutput("-tset", "can't open file"),
       false,
       "emuload: -tset: No such file or directory; did you mean -test?\n",
       true},
      {{"-prots"},
       2,
       HaltedRunOutput("-prots", "can't open file"),
       false,
       "emuload: -prots: No such file or directory; did you mean -ports?\n",
       true},
      {{"-INOF", fw},
       2,
       HaltedRunOutput("-INOF", "can't open file"),
       false,
       "emuload: unknown word '" + fw +
           "' passed over\nemuload: -INOF: No such file or directory; did you mean -info?\n",
       true},
      {{"\xE2\x80\x94reset"},
       2,
       HaltedRunOutput("\xE2\x80\x94reset", "can't open file"),
       false,
       "emuload: \xE2\x80\x94reset: No such file or directory; did you mean -reset?\n",
       true},
      // A text file given for the image is refused as text, with what it
      // looks like; -format=raw programs it. A file without a line end is
      // a raw image.
      {{main_c, "-nosound"},
       2,
       HaltedRunOutput(main_c, "bad text file, not an image: " + c_source),
       false,
       "emuload: " + main_c + ": a text file, not an image: " + c_source + "\n",
       true},
      {{main_c, "-nosound", "-format=raw"}, 0, ProgrammingRunOutput(main_c, 38), false, "", true},
      {{"-info", main_c},
       2,
       "",
       false,
       "emuload: " + main_c + ": a text file, not an image: " + c_source + "\n",
       false},
      {{one_line, "-nosound"}, 0, ProgrammingRunOutput(one_line, 5), false, "", true},
      // -info shows the start address that a file gives, and whether the board's window holds it.
      {{"-info", started, "-base=0xE000"},
       0,
       "format: S-record\r\nbase: 0xE000\r\nranges: 0xE000-0xE002\r\n"
       "start: 0xE000 (board address 0x0000, inside the window 0xE000-0xFFFF)\r\nbytes: 3\r\n",
       true,
       "",
       false},
      // Far from every run word, or no dash: the file's absence alone.
      {{"-frobnicate"},
       2,
       HaltedRunOutput("-frobnicate", "can't open file"),
       false,
       "emuload: -frobnicate: No such file or directory\n",
       true},
      {{"test"},
       2,
       HaltedRunOutput("test", "can't open file"),
       false,
       "emuload: test: No such file or directory\n",
       true},
  };
  for (const FirstWordCase& c : cases) {
    SCOPED_TRACE(Joined(c.Args));
    std::filesystem::remove(board);
    std::filesystem::remove(trace);
    Child::Options options = Sim();
    options.StdinData = c.Keys;
    const ChildResult r = RunChild(c.Args, options);
    EXPECT_EQ(r.Code, c.Code);
    if (c.OutIsStart) {
      EXPECT_TRUE(r.Out.starts_with(c.Out)) << r.Out;
    } else {
      EXPECT_EQ(r.Out, c.Out);
    }
    EXPECT_EQ(r.Err, c.Err);
    ASSERT_EQ(std::filesystem::exists(trace), c.WritesPort);
    // A run whose image is refused (exit code 2) makes no board memory file.
    EXPECT_EQ(std::filesystem::exists(board), c.WritesPort && c.Code != 2);
    if (c.WritesPort) {
      const auto traced = ReadTrace(trace);
      ASSERT_FALSE(traced.empty());
      EXPECT_EQ(traced.back().Value, kReadModeWrite);
    }
  }
}

/// A word of the form -NAME=VALUE that is none of ours may have been meant
/// to set a value: it is refused before the port is touched, with the
/// nearest word where one is near; a plain word stays passed over.
TEST_F(Cli, AValueWordThatIsNoneOfOursIsRefusedBeforeThePort) {
  const auto image = RandomImage(3000, 35);
  const std::string fw = dir.Path("r32k.bin");
  WriteBytes(fw, image);
  const std::vector<std::uint8_t> before(8192, 0x44);
  struct Case {
    std::string Word;
    std::string Err;  ///< after "emuload: word 'WORD' not understood, and not passed over: "
  };
  const std::string no_option = "emuload has no option ";
  const std::string em_dash = "\xE2\x80\x94";
  const std::vector<Case> cases = {
      {"-bas=0x6000", no_option + "-bas=; did you mean -base=0x6000?"},
      {"-bsae=0x6000", no_option + "-bsae=; did you mean -base=0x6000?"},
      {"-fil=0xFF", no_option + "-fil=; did you mean -fill=0xFF?"},
      {"-fll=0xFF", no_option + "-fll=; did you mean -fill=0xFF?"},
      {"-forma=ihex", no_option + "-forma=; did you mean -format=ihex?"},
      {"-fromat=ihex", no_option + "-fromat=; did you mean -format=ihex?"},
      {"-prot=sim", no_option + "-prot=; did you mean -port=sim?"},
      {"-POT=sim", no_option + "-POT=; did you mean -port=sim?"},
      {"--bas=0x6000", no_option + "--bas=; did you mean -base=0x6000?"},
      {em_dash + "base=0x6000", "that would program the wrong addresses; write -base=0x6000"},
      {"\xE2\x80\x93port=sim", "that would open another port; write -port=sim"},
      {"-speed=9600", no_option + "-speed=; its options with a value are -port=, -base=, -fill= and -format="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Word);
    WriteBytes(board, before);
    std::filesystem::remove(trace);
    Child::Options options = Sim();
    const ChildResult r = RunChild({fw, c.Word, "-nosound"}, options);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, kBannerLine);
    EXPECT_EQ(r.Err, "emuload: word '" + c.Word + "' not understood, and not passed over: " + c.Err + "\n");
    EXPECT_EQ(WholeFile<Bytes>(board), before);
    EXPECT_FALSE(std::filesystem::exists(trace)) << "the port was not opened";
  }
  // A plain word is passed over and named, a word processor's dash read as a hyphen.
  WriteBytes(board, before);
  const ChildResult r = RunChild({fw, em_dash + "nosound", "-nosound"}, Sim());
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, ProgrammingRunOutput(fw, 3000));
  EXPECT_EQ(r.Err, "emuload: unknown word '" + em_dash + "nosound' passed over; did you mean -nosound?\n");
  EXPECT_EQ(WholeFile<Bytes>(board), Programmed(image));
}

}  // namespace
}  // namespace emuload::testing
