#include "app/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace emuload::testing {
namespace {

using app::RunKind;

app::CommandLine Read(std::vector<std::string> words) {
  return app::ReadCommandLine(platform::Arguments(std::move(words)));
}

struct KindCase {
  std::vector<std::string> Words;
  RunKind Kind;
  std::string ImageFile;
};

TEST(CommandLine, TheFirstWordLoweredSelectsTheRunAndAnythingElseIsTheImage) {
  const std::vector<KindCase> cases = {
      {{}, RunKind::Missing, ""},
      {{"-test"}, RunKind::LineTest, ""},
      {{"-TeSt", "-slow"}, RunKind::LineTest, ""},
      {{"-RESET"}, RunKind::Reset, ""},
      {{"--help"}, RunKind::Help, ""},
      {{"-H"}, RunKind::Help, ""},
      {{"-help"}, RunKind::Help, ""},
      {{"-?"}, RunKind::Help, ""},
      {{"--VERSION"}, RunKind::Version, ""},
      {{"-version"}, RunKind::Version, ""},
      {{"-ports"}, RunKind::Ports, ""},
      {{"-info", "Fw.HEX"}, RunKind::Info, "Fw.HEX"},
      {{"-info"}, RunKind::Info, ""},
      // Only the exact words: anything near one is a file name, kept as typed.
      {{"-tests"}, RunKind::Program, "-tests"},
      {{"./--help"}, RunKind::Program, "./--help"},
      {{"--helpme"}, RunKind::Program, "--helpme"},
      {{"-slow"}, RunKind::Program, "-slow"},
      {{"Image.BIN", "-test"}, RunKind::Program, "Image.BIN"},
  };
  for (const KindCase& c : cases) {
    const app::CommandLine line = Read(c.Words);
    EXPECT_EQ(line.Kind, c.Kind) << (c.Words.empty() ? "(none)" : c.Words[0]);
    EXPECT_EQ(line.ImageFile, c.ImageFile) << (c.Words.empty() ? "(none)" : c.Words[0]);
  }
}

TEST(CommandLine, OptionsComeAfterTheFirstWordInAnyCaseAndOthersArePassedOver) {
  const app::CommandLine line = Read({"fw.bin", "-SLOW", "-bogus", "-NoSound", "-watch"});
  EXPECT_TRUE(line.Slow);
  EXPECT_TRUE(line.NoSound);
  EXPECT_TRUE(line.Watch);
  EXPECT_FALSE(line.Port);
  const app::CommandLine plain = Read({"fw.bin", "-slowly", "-nosoun", "slow"});
  EXPECT_FALSE(plain.Slow);
  EXPECT_FALSE(plain.NoSound);
  EXPECT_FALSE(plain.Watch);
  // "-info" takes the image from the second word; options follow it.
  const app::CommandLine info = Read({"-info", "-slow", "-base=0x10"});
  EXPECT_EQ(info.ImageFile, "-slow");
  EXPECT_FALSE(info.Slow);
  EXPECT_EQ(info.Base, 0x10U);
}

TEST(CommandLine, PortTakesItsValueAsTypedAndTheLastOneWins) {
  EXPECT_EQ(Read({"-test", "-PORT=sim:Board.BIN"}).Port, std::optional<std::string>("sim:Board.BIN"));
  EXPECT_EQ(Read({"-reset", "-port=io", "-port=ftdi:s:0403:6014:AB1"}).Port,
            std::optional<std::string>("ftdi:s:0403:6014:AB1"));
  EXPECT_EQ(Read({"-reset", "-port="}).Port, std::optional<std::string>(""));
  // As the first word it is a file name.
  EXPECT_FALSE(Read({"-port=sim"}).Port);
}

struct BaseCase {
  std::string Value;
  std::optional<std::uint32_t> Address;
};

TEST(CommandLine, BaseIsHexadecimalAfter0xOrDecimalWithinThirtyTwoBits) {
  const std::vector<BaseCase> cases = {
      {"0xE000", 0xE000},     {"0Xe000", 0xE000},  {"57344", 57344},          {"0", 0},
      {"0xFFFFFFFF", 0xFFFFFFFFU}, {"4294967295", 0xFFFFFFFFU}, {"0x100000000", std::nullopt},
      {"4294967296", std::nullopt}, {"", std::nullopt}, {"0x", std::nullopt}, {"-1", std::nullopt},
      {"+5", std::nullopt}, {"0xE000 ", std::nullopt}, {"E000", std::nullopt}, {"0x-1", std::nullopt},
      {"12abc", std::nullopt},
  };
  for (const BaseCase& c : cases) {
    EXPECT_EQ(app::ReadBaseAddress(c.Value), c.Address) << c.Value;
    const app::CommandLine line = Read({"fw.hex", "-BASE=" + c.Value});
    EXPECT_EQ(line.BaseProblem.empty(), c.Address.has_value()) << c.Value;
    if (!c.Address) {
      // The refusal names the option and the forms it takes.
      EXPECT_NE(line.BaseProblem.find("-base=" + c.Value + ": "), std::string::npos) << line.BaseProblem;
      EXPECT_NE(line.BaseProblem.find("0xHEX"), std::string::npos) << line.BaseProblem;
    }
  }
}

}  // namespace
}  // namespace emuload::testing
