#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "text/joined_list.h"
#include "text/numbers.h"
#include "text/text_utils.h"
#include "text/trim.h"
#include "text/wrapped.h"

namespace emuload::text {
namespace {

// The code page 437 capitals and small letters that change, written out
// independently of the tables in the code.
const std::map<int, int> kLowerChanges = {{0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
                                          {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4}};
const std::map<int, int> kUpperChanges = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F}, {0x87, 0x80},
    {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49}, {0x8D, 0x49}, {0x91, 0x92},
    {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55}, {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41},
    {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55}, {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F}};

int ExpectedLower(int c) {
  if (c >= 'A' && c <= 'Z') {
    return c + 0x20;
  }
  const auto it = kLowerChanges.find(c);
  return it == kLowerChanges.end() ? c : it->second;
}

int ExpectedUpper(int c) {
  if (c >= 'a' && c <= 'z') {
    return c - 0x20;
  }
  const auto it = kUpperChanges.find(c);
  return it == kUpperChanges.end() ? c : it->second;
}

TEST(CaseMapping, EveryCodeLowersAsCodePage437Says) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(LoCaseChar(static_cast<std::uint8_t>(c)), ExpectedLower(c)) << "code " << c;
  }
}

TEST(CaseMapping, EveryCodeUppersAsCodePage437Says) {
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(UpCaseChar(static_cast<std::uint8_t>(c)), ExpectedUpper(c)) << "code " << c;
  }
}

TEST(CaseMapping, StringsMapEveryCharacterAndKeepTheLength) {
  std::string all;
  for (int c = 1; c < 256; ++c) {
    all += static_cast<char>(c);
  }
  const ShortString source(all);
  ASSERT_EQ(source.Length(), 255);
  const ShortString lower = LowerStr(source);
  const ShortString upper = UpperStr(source);
  ASSERT_EQ(lower.Length(), 255);
  ASSERT_EQ(upper.Length(), 255);
  for (int position = 1; position <= 255; ++position) {
    EXPECT_EQ(lower.At(position), ExpectedLower(position));
    EXPECT_EQ(upper.At(position), ExpectedUpper(position));
  }
  EXPECT_EQ(source.At(1), 1) << "the argument is left as it was";
  EXPECT_EQ(LowerStr(ShortString()).Length(), 0);
  EXPECT_EQ(UpperStr(ShortString()).Length(), 0);
}

TEST(CaseMapping, OptionsInCapitalsLowerToTheOptionWords) {
  EXPECT_EQ(LowerStr(ShortString("-NOSOUND")), "-nosound");
  EXPECT_EQ(LowerStr(ShortString("-Slow-2.x_Y")), "-slow-2.x_y");
  // The accent that UpperStr folds away does not come back.
  EXPECT_EQ(LowerStr(UpperStr(ShortString("\x83"))), "a");
}

TEST(CaseMapping, MapStrCallsTheRoutineOncePerCharacterInOrder) {
  static std::string seen;
  seen.clear();
  const ShortString result = MapStr(ShortString("abc"), [](std::uint8_t c) -> std::uint8_t {
    seen += static_cast<char>(c);
    return static_cast<std::uint8_t>(c + 1);
  });
  EXPECT_EQ(seen, "abc");
  EXPECT_EQ(result, "bcd");
  (void)MapStr(ShortString(), [](std::uint8_t) -> std::uint8_t {
    ADD_FAILURE() << "called for an empty text";
    return 0;
  });
}

TEST(ByteToBin, EveryByteGivesItsEightBitsMostSignificantFirst) {
  for (int value = 0; value < 256; ++value) {
    std::string expected;
    for (int bit = 7; bit >= 0; --bit) {
      expected += ((value >> bit) & 1) != 0 ? '1' : '0';
    }
    EXPECT_EQ(ByteToBin(static_cast<std::uint8_t>(value)), expected) << value;
  }
  EXPECT_EQ(ByteToBin(128), "10000000");
  EXPECT_EQ(ByteToBin(1), "00000001");
}

TEST(ShortString, KeepsTheFirstCharactersThatFit) {
  const std::string long_text(300, 'x');
  EXPECT_EQ(ShortString(long_text).Length(), 255);
  ShortStringOf<3> small("abcdef");
  EXPECT_EQ(small.View(), "abc");
  small.Append('z');
  EXPECT_EQ(small.View(), "abc");
  const ShortString abc("abc");
  EXPECT_EQ(abc.At(0), 0);
  EXPECT_EQ(abc.At(4), 0);
  const ShortString with_high("\xff\x80");
  EXPECT_EQ(with_high.At(1), 0xFF) << "characters are unsigned";
  EXPECT_FALSE(ShortString("ab") == ShortString("abc"));
}

}  // namespace
}  // namespace emuload::text

namespace emuload::text {
namespace {

TEST(ParseUnsigned, ReadsEachRadixRuleWholeOrNotAtAll) {
  struct Case {
    std::string_view Text;
    Radix Rule;
    std::uint64_t Highest;
    std::optional<std::uint64_t> Value;
  };
  constexpr std::uint64_t kAll = std::numeric_limits<std::uint64_t>::max();
  const std::vector<Case> cases = {
      {"1000", Radix::Decimal, kAll, 1000},
      {"0x10", Radix::Decimal, kAll, std::nullopt},
      {"1000", Radix::HexAfter0x, kAll, 1000},
      {"0x1000", Radix::HexAfter0x, kAll, 0x1000},
      {"0XfFfF", Radix::HexAfter0x, kAll, 0xFFFF},
      {"E000", Radix::HexAfter0x, kAll, std::nullopt},
      {"0x", Radix::HexAfter0x, kAll, std::nullopt},
      {"0xFFFFFFFF", Radix::HexAfter0x, 0xFFFFFFFF, 0xFFFFFFFF},
      {"0x100000000", Radix::HexAfter0x, 0xFFFFFFFF, std::nullopt},
      {"4294967296", Radix::HexAfter0x, 0xFFFFFFFF, std::nullopt},
      {"3BC", Radix::HexOptional0x, 0xFFFD, 0x3BC},
      {"0x3bc", Radix::HexOptional0x, 0xFFFD, 0x3BC},
      {"FFFE", Radix::HexOptional0x, 0xFFFD, std::nullopt},
      {"0x", Radix::HexOptional0x, 0xFFFD, std::nullopt},
      {"3fffffffff", Radix::Hex, kAll, 0x3FFFFFFFFF},
      {"18446744073709551615", Radix::Decimal, kAll, kAll},
      {"18446744073709551616", Radix::Decimal, kAll, std::nullopt},
      {"FFFFFFFFFFFFFFFF", Radix::Hex, kAll, kAll},
      {"10000000000000000", Radix::Hex, kAll, std::nullopt},
      {"5", Radix::Decimal, 0, std::nullopt},
      {"0", Radix::Decimal, 0, 0},
      {"", Radix::Decimal, kAll, std::nullopt},
      {"+5", Radix::Decimal, kAll, std::nullopt},
      {"-5", Radix::Decimal, kAll, std::nullopt},
      {" 5", Radix::Decimal, kAll, std::nullopt},
      {"5 ", Radix::HexOptional0x, kAll, std::nullopt},
      {"1a", Radix::Decimal, kAll, std::nullopt},
      {"0x1g", Radix::HexAfter0x, kAll, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseUnsigned(c.Text, c.Rule, c.Highest), c.Value)
        << "'" << c.Text << "' rule " << static_cast<int>(c.Rule);
  }
}

TEST(HexText, GivesUpperCaseDigitsPaddedToTheWidthWithOrWithoutTheMark) {
  EXPECT_EQ(HexText(0x3BC), "0x3BC");
  EXPECT_EQ(HexText(0), "0x0");
  EXPECT_EQ(HexText(0x1FFF, 4), "0x1FFF");
  EXPECT_EQ(HexText(0xE, 4), "0x000E");
  EXPECT_EQ(HexText(0x10000, 4), "0x10000");
  EXPECT_EQ(HexText(0xFFFFFFFFFFFFFFFF), "0xFFFFFFFFFFFFFFFF");
  EXPECT_EQ(HexText(0xCBF43926, 8, HexPrefix::Bare), "CBF43926");
  EXPECT_EQ(HexText(0xABC, 4, HexPrefix::Bare), "0ABC");
  EXPECT_EQ(HexDigitValue('a'), 10);
  EXPECT_EQ(HexDigitValue('F'), 15);
  EXPECT_EQ(HexDigitValue('g'), -1);
  EXPECT_TRUE(IsHexDigits("09afAF"));
  EXPECT_FALSE(IsHexDigits(""));
  EXPECT_FALSE(IsHexDigits("0x1"));
}

TEST(TrimBlanks, TakesOffSpacesAndTabsAroundAndNothingElse) {
  EXPECT_EQ(TrimBlanks(" \t0x10\t "), "0x10");
  EXPECT_EQ(TrimBlanks("a b"), "a b");
  EXPECT_EQ(TrimBlanks(" \t "), "");
  EXPECT_EQ(TrimBlanks(""), "");
  EXPECT_EQ(TrimBlanks("\n1\n"), "\n1\n") << "a line end is no blank";
}

TEST(JoinedList, PutsTheLastJointBeforeTheLastPartAndThePrefixBeforeEach) {
  const std::vector<std::string_view> three = {"a", "b", "c"};
  EXPECT_EQ(JoinedList(three, ", ", " or "), "a, b or c");
  EXPECT_EQ(JoinedList(three, ", ", " and ", "no "), "no a, no b and no c");
  EXPECT_EQ(JoinedList(std::vector<std::string>{"x", "y"}, ", ", " or "), "x or y");
  EXPECT_EQ(JoinedList(std::vector<std::string>{"x"}, ", ", " or ", "-"), "-x");
  EXPECT_EQ(JoinedList(std::vector<std::string>{}, ", ", " or "), "");
}

TEST(Wrapped, BreaksAtTheLastSpaceThatFitsAndIndentsTheFurtherLines) {
  EXPECT_EQ(Wrapped("  -x ", "one two three four", 5, 15), "  -x one two\n     three four\n");
  EXPECT_EQ(Wrapped("  -x ", "one two three", 5, 13), "  -x one two\n     three\n") << "a line of exactly the width";
  EXPECT_EQ(Wrapped("  -x ", "one", 5, 14), "  -x one\n");
  EXPECT_EQ(Wrapped("ab ", "overlong word", 2, 5), "ab overlong\n  word\n") << "a word longer than a line";
}

}  // namespace
}  // namespace emuload::text
