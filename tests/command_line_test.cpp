#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace emuload::testing {
namespace {

app::CommandLine Read(std::vector<std::string> words) {
  return app::ReadCommandLine(platform::Arguments(std::move(words)));
}

/// The run of `Kind` that `words` ask for; a failure (and a run of no
/// settings) when they ask for another.
template <typename Kind>
Kind ReadAs(std::vector<std::string> words) {
  const app::CommandLine line = Read(std::move(words));
  const Kind* run = std::get_if<Kind>(&line.Asked);
  EXPECT_NE(run, nullptr) << "another kind of run, index " << line.Asked.index();
  return run != nullptr ? *run : Kind{};
}

/// The image file of `run`, for the runs that have one; empty for the others.
std::string ImageFileOf(const app::Run& run) {
  return std::visit(
      [](const auto& kind) -> std::string {
        if constexpr (requires { kind.Image; }) {
          return kind.Image.File;
        }
        return {};
      },
      run);
}

struct KindCase {
  std::vector<std::string> Words;
  app::Run Kind;  ///< a run of the kind, without settings
  std::string ImageFile;
};

TEST(CommandLine, TheFirstWordLoweredSelectsTheRunAndAnythingElseIsTheImage) {
  const std::vector<KindCase> cases = {
      {{}, app::MissingRun{}, ""},
      {{"-test"}, app::LineTestRun{}, ""},
      {{"-TeSt", "-slow"}, app::LineTestRun{}, ""},
      {{"-RESET"}, app::ResetRun{}, ""},
      {{"--help"}, app::HelpRun{}, ""},
      {{"-H"}, app::HelpRun{}, ""},
      {{"-help"}, app::HelpRun{}, ""},
      {{"-?"}, app::HelpRun{}, ""},
      {{"--VERSION"}, app::VersionRun{}, ""},
      {{"-version"}, app::VersionRun{}, ""},
      {{"-ports"}, app::PortsRun{}, ""},
      {{"-info", "Fw.HEX"}, app::InfoRun{}, "Fw.HEX"},
      {{"-info"}, app::InfoRun{}, ""},
      // The GNU double dash of the run words, and DOS's help word.
      {{"--reset"}, app::ResetRun{}, ""},
      {{"--TEST"}, app::LineTestRun{}, ""},
      {{"--ports"}, app::PortsRun{}, ""},
      {{"--info", "fw.hex"}, app::InfoRun{}, "fw.hex"},
      {{"/?"}, app::HelpRun{}, ""},
      {{"---reset"}, app::ProgramRun{}, "---reset"},
      // Only the exact words: anything near one is a file name, kept as typed.
      {{"-tests"}, app::ProgramRun{}, "-tests"},
      {{"./--help"}, app::ProgramRun{}, "./--help"},
      {{"--helpme"}, app::ProgramRun{}, "--helpme"},
      {{"-slow"}, app::ProgramRun{}, "-slow"},
      {{"Image.BIN", "-test"}, app::ProgramRun{}, "Image.BIN"},
  };
  for (const KindCase& c : cases) {
    const app::CommandLine line = Read(c.Words);
    EXPECT_EQ(line.Asked.index(), c.Kind.index()) << (c.Words.empty() ? "(none)" : c.Words[0]);
    EXPECT_EQ(ImageFileOf(line.Asked), c.ImageFile) << (c.Words.empty() ? "(none)" : c.Words[0]);
  }
}

TEST(CommandLine, OptionsComeAfterTheFirstWordInAnyCaseAndOthersArePassedOver) {
  const auto line = ReadAs<app::ProgramRun>({"fw.bin", "-SLOW", "-bogus", "-NoSound", "-watch"});
  EXPECT_TRUE(line.Slow);
  EXPECT_TRUE(line.NoSound);
  EXPECT_TRUE(line.Watch);
  EXPECT_FALSE(line.Port);
  const auto plain = ReadAs<app::ProgramRun>({"fw.bin", "-slowly", "-nosoun", "slow"});
  EXPECT_FALSE(plain.Slow);
  EXPECT_FALSE(plain.NoSound);
  EXPECT_FALSE(plain.Watch);
  // "-info" takes the image from the second word; options follow it.
  const app::CommandLine info_line = Read({"-info", "-slow", "-base=0x10"});
  const auto* info = std::get_if<app::InfoRun>(&info_line.Asked);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Image.File, "-slow");
  EXPECT_TRUE(info_line.PassedOver.empty()) << "the file is no option word, nor passed over as one";
  EXPECT_EQ(info->Image.Base, 0x10U);
}

TEST(CommandLine, TheDoubleDashSpellingsOfThePlainOptionsAreTheWords) {
  const auto line = ReadAs<app::ProgramRun>({"fw.bin", "--slow", "--NOSOUND", "--watch"});
  EXPECT_TRUE(line.Slow);
  EXPECT_TRUE(line.NoSound);
  EXPECT_TRUE(line.Watch);
  EXPECT_TRUE(Read({"fw.bin", "--slow"}).PassedOver.empty());
}

/// The files a lookup knows of, as the front end's lookup of the file system tells them.
app::FileLookup FilesNamed(std::vector<std::string> names) {
  return [names = std::move(names)](const std::string& path) {
    return std::find(names.begin(), names.end(), path) != names.end();
  };
}

TEST(CommandLine, AnOptionTypedBeforeTheImageIsToldWithTheWordsInTheirOrder) {
  struct Case {
    std::vector<std::string> Words;
    std::vector<std::string> Files;
    std::string Note;
  };
  const std::string first = "the image comes first: '";
  const std::vector<Case> cases = {
      {{"-port=sim:m.bin", "fw.hex"},
       {"fw.hex"},
       first + "-port=sim:m.bin' is an option, and no file has that name; to program fw.hex, write emuload fw.hex "
               "-port=sim:m.bin"},
      {{"-NoSound", "-slow", "my rom.hex", "-base=0xE000"},
       {"my rom.hex"},
       first + "-NoSound' is an option, and no file has that name; to program my rom.hex, write emuload 'my rom.hex' "
               "-NoSound -slow -base=0xE000"},
      {{"--format=ihex", "it's.hex"},
       {"it's.hex"},
       first + "--format=ihex' is an option, and no file has that name; to program it's.hex, write emuload "
               "'it'\\''s.hex' --format=ihex"},
      // A file of the option's name is the image, as the first word says.
      {{"-slow", "fw.hex"}, {"-slow", "fw.hex"}, ""},
      // No later word names a file, or the first word is no option.
      {{"-slow", "fw.hex"}, {}, ""},
      {{"-sloww", "fw.hex"}, {"fw.hex"}, ""},
      {{"old.hex", "fw.hex"}, {"fw.hex"}, ""},
      // A later option word is no image, even when a file has its name.
      {{"-slow", "-nosound"}, {"-nosound"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Words[0] + " " + c.Words[1]);
    EXPECT_EQ(app::ReadCommandLine(platform::Arguments(c.Words), FilesNamed(c.Files)).ImageComesFirst, c.Note);
  }
  // Without a lookup nothing is told.
  EXPECT_EQ(Read({"-slow", "fw.hex"}).ImageComesFirst, "");
}

TEST(CommandLine, AFirstWordNearARunWordNamesIt) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-rest", "-reset"},
      {"-tset", "-test"},
      {"-prots", "-ports"},
      {"-inof", "-info"},
      {"--RESTE", "-reset"},
      {"-hlep", "--help"},
      {"-versoin", "--version"},
      {"\xE2\x80\x94test", "-test"},
      // Far from each, a value word, or no dash at all: none.
      {"-frobnicate", ""},
      {"-rest=1", ""},
      {"rest", ""},
      {"test", ""},
      {"-t", ""},
  };
  for (const auto& [word, meant] : cases) {
    EXPECT_EQ(Read({word}).FirstWordMeant, meant) << word;
  }
}

TEST(CommandLine, PortTakesItsValueAsTypedAndTheLastOneWins) {
  EXPECT_EQ(ReadAs<app::LineTestRun>({"-test", "-PORT=sim:Board.BIN"}).Port,
            std::optional<std::string>("sim:Board.BIN"));
  EXPECT_EQ(ReadAs<app::ResetRun>({"-reset", "-port=io", "-port=ftdi:s:0403:6014:AB1"}).Port,
            std::optional<std::string>("ftdi:s:0403:6014:AB1"));
  EXPECT_EQ(ReadAs<app::ResetRun>({"-reset", "-port="}).Port, std::optional<std::string>(""));
  // As the first word it is a file name.
  EXPECT_FALSE(ReadAs<app::ProgramRun>({"-port=sim"}).Port);
}

struct BaseCase {
  std::string Value;
  std::optional<std::uint32_t> Address;
};

TEST(CommandLine, BaseIsHexadecimalAfter0xOrDecimalWithinThirtyTwoBits) {
  const std::vector<BaseCase> cases = {
      {"0xE000", 0xE000},
      {"0Xe000", 0xE000},
      {"57344", 57344},
      {"0", 0},
      {"0xFFFFFFFF", 0xFFFFFFFFU},
      {"4294967295", 0xFFFFFFFFU},
      {"0x100000000", std::nullopt},
      {"4294967296", std::nullopt},
      {"", std::nullopt},
      {"0x", std::nullopt},
      {"-1", std::nullopt},
      {"+5", std::nullopt},
      {"0xE000 ", std::nullopt},
      {"E000", std::nullopt},
      {"0x-1", std::nullopt},
      {"12abc", std::nullopt},
  };
  for (const BaseCase& c : cases) {
    EXPECT_EQ(app::ReadBaseAddress(c.Value), c.Address) << c.Value;
    const app::ImageSettings line = ReadAs<app::ProgramRun>({"fw.hex", "-BASE=" + c.Value}).Image;
    EXPECT_EQ(line.BaseProblem.empty(), c.Address.has_value()) << c.Value;
    if (!c.Address) {
      // The refusal names the option and the forms it takes.
      EXPECT_NE(line.BaseProblem.find("-base=" + c.Value + ": "), std::string::npos) << line.BaseProblem;
      EXPECT_NE(line.BaseProblem.find("0xHEX"), std::string::npos) << line.BaseProblem;
    }
  }
}

struct WordCase {
  std::vector<std::string> Words;
  std::vector<std::string> PassedOver;
  std::string WordProblem;  ///< empty when the run may go on
};

TEST(CommandLine, WordsPassedOverAreNamedWithTheNearestKnownWord) {
  const std::string taken_by_test = "passed over: the line test (-test) does not take it";
  const std::vector<WordCase> cases = {
      {{"fw.bin", "-nosund"}, {"unknown word '-nosund' passed over; did you mean -nosound?"}, ""},
      {{"fw.bin", "-SLWO"}, {"unknown word '-SLWO' passed over; did you mean -slow?"}, ""},
      {{"fw.bin", "--wacth"}, {"unknown word '--wacth' passed over; did you mean -watch?"}, ""},
      {{"fw.bin", "\xE2\x80\x93slow"}, {"unknown word '\xE2\x80\x93slow' passed over; did you mean -slow?"}, ""},
      {{"fw.bin", "--test"},
       {"word '--test' passed over: it chooses a run of its own, as the first word (emuload --test ...)"},
       ""},
      {{"fw.bin", "-verify", "x"}, {"unknown word '-verify' passed over", "unknown word 'x' passed over"}, ""},
      {{"-test", "-slow", "-watch"}, {"word '-slow' " + taken_by_test, "word '-watch' " + taken_by_test}, ""},
      {{"-info", "fw.bin", "-nosound"}, {"word '-nosound' passed over: -info does not take it"}, ""},
      {{"-reset", "-base=0x10"}, {"word '-base=0x10' passed over: the reset run (-reset) does not take it"}, ""},
      {{"fw.bin", "-TEST"},
       {"word '-TEST' passed over: it chooses a run of its own, as the first word (emuload -TEST ...)"},
       ""},
      // The questions answer whatever follows them.
      {{"--help", "-nosund", "-base"}, {}, ""},
  };
  for (const WordCase& c : cases) {
    const app::CommandLine line = Read(c.Words);
    EXPECT_EQ(line.PassedOver, c.PassedOver) << c.Words[1];
    EXPECT_EQ(line.WordProblem, c.WordProblem) << c.Words[1];
  }
}

TEST(CommandLine, AMisspeltValueWordIsRefusedWithItsRightSpelling) {
  const std::string base = "not understood, and not passed over: that would program the wrong addresses; write ";
  const std::string port = "not understood, and not passed over: that would open another port; write ";
  const std::vector<WordCase> cases = {
      {{"fw.bin", "-base", "0xE000"}, {}, "word '-base' " + base + "-base=0xE000"},
      {{"fw.bin", "-base:E000"}, {}, "word '-base:E000' " + base + "-base=0xE000"},
      {{"fw.bin", "-BASE0x100"}, {}, "word '-BASE0x100' " + base + "-base=0x100"},
      {{"fw.bin", "--base", "8192", "-nosound"}, {}, "word '--base' " + base + "-base=8192"},
      {{"fw.bin", "-baseaddr=0xE000"}, {}, "word '-baseaddr=0xE000' " + base + "-base=0xE000"},
      {{"fw.bin", "-base", "-nosound"}, {}, "word '-base' " + base + "-base=ADDR"},
      {{"fw.bin", "-port"}, {}, "word '-port' " + port + "-port=PORT"},
      {{"-test", "-Port", "sim:B.bin"}, {}, "word '-Port' " + port + "-port=sim:B.bin"},
      {{"fw.bin", "-fill", "0xFF"},
       {},
       "word '-fill' not understood, and not passed over: that would fill the board "
       "with the wrong byte; write -fill=0xFF"},
      {{"fw.bin", "-format:ihex"},
       {},
       "word '-format:ihex' not understood, and not passed over: that would read the "
       "image in another format; write -format=ihex"},
      // Any other -NAME=VALUE, in any dash: the nearest word, where one is near.
      {{"fw.bin", "-prot=sim:B.bin"},
       {},
       "word '-prot=sim:B.bin' not understood, and not passed over: emuload has no option -prot=; did you mean "
       "-port=sim:B.bin?"},
      {{"-reset", "--fil=0xFF"},
       {},
       "word '--fil=0xFF' not understood, and not passed over: emuload has no option --fil=; did you mean "
       "-fill=0xFF?"},
      {{"fw.bin",
        "\xE2\x88\x92"
        "base=0x10"},
       {},
       "word '\xE2\x88\x92"
       "base=0x10' " +
           base + "-base=0x10"},
      {{"fw.bin", "-verify=yes"},
       {},
       "word '-verify=yes' not understood, and not passed over: emuload has no option -verify=; its options with a "
       "value are -port=, -base=, -fill= and -format="},
      {{"fw.bin", "-nosound=1"},
       {},
       "word '-nosound=1' not understood, and not passed over: emuload has no option -nosound=; its options with a "
       "value are -port=, -base=, -fill= and -format="},
      // The first misspelling is the one told; the other words are still named.
      {{"fw.bin", "-nosund", "-port", "-base"},
       {"unknown word '-nosund' passed over; did you mean -nosound?"},
       "word '-port' " + port + "-port=PORT"},
  };
  for (const WordCase& c : cases) {
    const app::CommandLine line = Read(c.Words);
    EXPECT_EQ(line.PassedOver, c.PassedOver) << c.Words[1];
    EXPECT_EQ(line.WordProblem, c.WordProblem) << c.Words[1];
  }
}

TEST(CommandLine, TheDoubleDashSpellingsOfTheValueWordsAreTheWordsThemselves) {
  const std::vector<std::string> words = {"fw.bin", "--BASE=0xE000", "--port=sim:Board.BIN", "--fill=0xFF",
                                          "--Format=ihex"};
  const auto line = ReadAs<app::ProgramRun>(words);
  EXPECT_EQ(line.Image.Base, 0xE000U);
  EXPECT_EQ(line.Port, std::optional<std::string>("sim:Board.BIN"));
  EXPECT_EQ(line.Image.Fill, std::optional<std::string>("0xFF"));
  EXPECT_EQ(line.Image.Format, std::optional<std::string>("ihex"));
  const app::CommandLine read = Read(words);
  EXPECT_TRUE(read.PassedOver.empty());
  EXPECT_TRUE(read.WordProblem.empty());
  const auto one_dash = ReadAs<app::InfoRun>({"-info", "fw.bin", "-fill=255", "-FORMAT=Raw"});
  EXPECT_EQ(one_dash.Image.Fill, std::optional<std::string>("255"));
  EXPECT_EQ(one_dash.Image.Format, std::optional<std::string>("Raw"));
}

struct TakenCase {
  std::vector<std::string> Run;    ///< the run's own words
  std::string Name;                ///< the run as "does not take it" names it
  std::vector<std::string> Takes;  ///< the words of its row in the README's table
};

TEST(CommandLine, EachRunCarriesTheWordsItTakesAndNamesTheOthersWithoutCarryingThem) {
  // Each with a value unlike the run's own, so that a word taken changes the run.
  const std::vector<std::string> words = {"-slow",      "-nosound",   "-watch",      "-port=sim",
                                          "-base=0x10", "-fill=0xFF", "-format=ihex"};
  const std::vector<std::string> image = {"-base=0x10", "-fill=0xFF", "-format=ihex"};
  const std::vector<TakenCase> cases = {
      {{"fw.bin"}, "a programming run", words},
      {{"-reset"}, "the reset run (-reset)", {"-slow", "-nosound", "-port=sim"}},
      {{"-test"}, "the line test (-test)", {"-port=sim"}},
      {{"-info", "fw.bin"}, "-info", image},
      {{"-ports"}, "-ports", {}},
  };
  for (const TakenCase& c : cases) {
    const app::Run alone = Read(c.Run).Asked;
    for (const std::string& word : words) {
      std::vector<std::string> with = c.Run;
      with.push_back(word);
      const app::CommandLine line = Read(with);
      EXPECT_EQ(line.Asked.index(), alone.index()) << c.Name << " " << word;
      if (std::find(c.Takes.begin(), c.Takes.end(), word) != c.Takes.end()) {
        EXPECT_TRUE(line.PassedOver.empty()) << c.Name << " " << word;
        EXPECT_FALSE(line.Asked == alone) << c.Name << " took " << word << " but it set nothing";
      } else {
        EXPECT_EQ(line.PassedOver,
                  std::vector<std::string>{"word '" + word + "' passed over: " + c.Name + " does not take it"});
        EXPECT_TRUE(line.Asked == alone) << c.Name << " carries " << word << ", which it does not take";
      }
    }
  }
}

TEST(CommandLine, ARunIsHeldOnlyToTheSettingsItTakes) {
  const std::string problem = ReadAs<app::ProgramRun>({"fw.hex", "-base=zz"}).Image.BaseProblem;
  ASSERT_FALSE(problem.empty());
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"fw.hex", "-base=zz"}, problem}, {{"-info", "fw.hex", "-base=zz"}, problem},
      {{"-reset", "-base=zz"}, ""},      {{"-test", "-base=zz"}, ""},
      {{"-ports", "-base=zz"}, ""},      {{"fw.hex", "-base=0xE000"}, ""},
  };
  for (const auto& [words, expected] : cases) {
    EXPECT_EQ(app::ProblemOf(Read(words).Asked), expected) << words.front();
  }
}

/// A watch of standard input is refused whichever of its names is given;
/// a file that merely looks like one is watched.
TEST(CommandLine, AWatchOfStandardInputIsRefusedByEachOfItsNames) {
  for (const std::string name : {"-", "/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"}) {
    EXPECT_TRUE(app::IsStandardInput(name)) << name;
    EXPECT_EQ(app::ProblemOf(Read({name, "-watch"}).Asked),
              "-watch cannot watch standard input (" + name +
                  "): give the image file's name (a file named - is reached as ./-)");
    EXPECT_EQ(app::ProblemOf(Read({name}).Asked), "") << name << " is read once";
  }
  for (const std::string name : {"./-", "--", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/stdin.hex"}) {
    EXPECT_FALSE(app::IsStandardInput(name)) << name;
    EXPECT_EQ(app::ProblemOf(Read({name, "-watch"}).Asked), "") << name;
  }
}

/// The settings that the front ends read off a run: the port where the
/// kind takes one, slow where it takes "-slow", nothing and fast elsewhere.
TEST(CommandLine, ThePortAndTheSlownessOfARunAreThoseItTakes) {
  struct Case {
    std::vector<std::string> Words;
    std::optional<std::string> Port;
    bool Slow;
  };
  for (const Case& c : {Case{{"fw.hex", "-port=sim", "-slow"}, "sim", true}, Case{{"fw.hex"}, std::nullopt, false},
                        Case{{"-reset", "-PORT=io:0x278", "-slow"}, "io:0x278", true},
                        Case{{"-test", "-port=ftdi", "-slow"}, "ftdi", false},
                        Case{{"-info", "fw.hex", "-port=sim", "-slow"}, std::nullopt, false},
                        Case{{"-ports", "-slow"}, std::nullopt, false}}) {
    const app::Run run = Read(c.Words).Asked;
    EXPECT_EQ(app::PortOf(run), c.Port) << c.Words.front();
    EXPECT_EQ(app::SlowOf(run), c.Slow) << c.Words.front();
  }
}

}  // namespace
}  // namespace emuload::testing
