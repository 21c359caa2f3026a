#include "image/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "elf_builder.h"
#include "image/loader.h"

namespace emuload::testing {
namespace {

using image::Format;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

/// `text` as CP/M keeps it: Ctrl-Z up to the end of its last 128-byte block.
std::string CpmPadded(std::string text) {
  text.push_back('\x1A');
  while (text.size() % 128 != 0) {
    text.push_back('\x1A');
  }
  return text;
}

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

using Memory = std::array<std::uint8_t, 8192>;

/// A file that decodes, and what it must leave where.
struct GoodCase {
  const char* Label;
  Format Kind;
  std::string Text;
  std::vector<std::pair<unsigned, std::uint8_t>> Stored;  // address, byte
  std::size_t DataBytes;
  unsigned Lowest;  // image addresses
  unsigned Highest;
  std::uint32_t Base = 0;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.Label; }

class GoodFiles : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodFiles, DecodeEachByteToItsAddressAndLeaveTheRestAlone) {
  const GoodCase& c = GetParam();
  const std::vector<std::uint8_t> text = Bytes(c.Text);
  ASSERT_EQ(image::FormatOf(text), c.Kind);
  Memory memory{};
  const Result<image::Decoded, image::Refusal> decoded = image::DecodeRecords(c.Kind, text, memory, c.Base);
  ASSERT_TRUE(decoded) << image::RefusalText(decoded.Error());
  EXPECT_EQ(decoded->DataBytes, c.DataBytes);
  if (c.DataBytes > 0) {
    ASSERT_FALSE(decoded->Ranges.empty());
    EXPECT_EQ(decoded->Ranges.front().First, c.Lowest);
    EXPECT_EQ(decoded->Ranges.back().Last, c.Highest);
  }
  std::size_t nonzero = 0;
  for (const std::uint8_t byte : memory) {
    nonzero += byte != 0 ? 1 : 0;
  }
  std::size_t expected_nonzero = 0;
  for (const auto& [address, byte] : c.Stored) {
    EXPECT_EQ(memory[address], byte) << "address " << address;
    expected_nonzero += byte != 0 ? 1 : 0;
  }
  EXPECT_EQ(nonzero, expected_nonzero) << "nothing else is stored";
}

INSTANTIATE_TEST_SUITE_P(Records, GoodFiles,
                         ::testing::Values(GoodCase{"intel_data_and_end",
                                                    Format::IntelHex,
                                                    ":0300300002337A1E\n:00000001FF\n",
                                                    {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}},
                                                    3,
                                                    0x30,
                                                    0x32},
                                           GoodCase{"intel_crlf_and_lower_case",
                                                    Format::IntelHex,
                                                    ":0300300002337a1e\r\n:00000001ff\r\n",
                                                    {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}},
                                                    3,
                                                    0x30,
                                                    0x32},
                                           GoodCase{"intel_extended_segment",
                                                    Format::IntelHex,
                                                    ":020000020100FB\n:01000000AA55\n:00000001FF\n",
                                                    {{0x1000, 0xAA}},
                                                    1,
                                                    0x1000,
                                                    0x1000},
                                           GoodCase{"intel_extended_linear_zero",
                                                    Format::IntelHex,
                                                    ":020000040000FA\n:01001000BB34\n:00000001FF\n",
                                                    {{0x10, 0xBB}},
                                                    1,
                                                    0x10,
                                                    0x10},
                                           GoodCase{
                                               "intel_start_addresses_have_no_effect",
                                               Format::IntelHex,
                                               ":0400000300001234B3\n:0400000500001234B1\n:01000100CC32\n:00000001FF\n",
                                               {{0x01, 0xCC}},
                                               1,
                                               1,
                                               1},
                                           GoodCase{"intel_same_byte_twice_and_top_address",
                                                    Format::IntelHex,
                                                    ":011FFF00DD04\n:011FFF00DD04\n:00000001FF\n\n",
                                                    {{0x1FFF, 0xDD}},
                                                    1,
                                                    0x1FFF,
                                                    0x1FFF},
                                           GoodCase{"srecord_s1_with_header_count_and_s9",
                                                    Format::SRecord,
                                                    "S00600004844521B\nS1060000010203F3\nS5030001FB\nS9030000FC\n",
                                                    {{0, 1}, {1, 2}, {2, 3}},
                                                    3,
                                                    0,
                                                    2},
                                           GoodCase{"srecord_ending_with_its_count",
                                                    Format::SRecord,
                                                    "S1060000010203F3\nS5030001FB\n",
                                                    {{0, 1}, {1, 2}, {2, 3}},
                                                    3,
                                                    0,
                                                    2},
                                           GoodCase{"srecord_s2_and_s8",
                                                    Format::SRecord,
                                                    "S206001000414266\nS804000000FB\n",
                                                    {{0x1000, 0x41}, {0x1001, 0x42}},
                                                    2,
                                                    0x1000,
                                                    0x1001},
                                           GoodCase{"srecord_s3_and_s7_crlf",
                                                    Format::SRecord,
                                                    "S30600001F0011C9\r\nS70500000000FA\r\n",
                                                    {{0x1F00, 0x11}},
                                                    1,
                                                    0x1F00,
                                                    0x1F00}),
                         [](const auto& info) { return std::string(info.param.Label); });

// Files as real writers make them: what editors, DOS and CP/M tools add
// around the records is passed over.
INSTANTIATE_TEST_SUITE_P(
    AsWritten, GoodFiles,
    ::testing::Values(GoodCase{"byte_order_mark",
                               Format::IntelHex,
                               std::string(kByteOrderMark) + ":0300300002337A1E\r\n:00000001FF\r\n",
                               {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}},
                               3,
                               0x30,
                               0x32},
                      GoodCase{"blank_first_lines",
                               Format::IntelHex,
                               "\n  \t\r\n:0300300002337A1E\n:00000001FF\n",
                               {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}},
                               3,
                               0x30,
                               0x32},
                      GoodCase{"cr_only_line_ends",
                               Format::IntelHex,
                               ":0300300002337A1E\r:0100000011EE\r:00000001FF\r",
                               {{0x00, 0x11}, {0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}},
                               4,
                               0x00,
                               0x32},
                      GoodCase{"trailing_blanks_and_no_last_line_end",
                               Format::SRecord,
                               "S1060000010203F3 \t\nS9030000FC\t",
                               {{0, 1}, {1, 2}, {2, 3}},
                               3,
                               0,
                               2},
                      GoodCase{"final_ctrl_z",
                               Format::IntelHex,
                               ":0300300002337A1E\r\n:00000001FF\r\n\x1A",
                               {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}},
                               3,
                               0x30,
                               0x32},
                      GoodCase{"final_ctrl_z_on_the_end_line",
                               Format::SRecord,
                               "S1060000010203F3\r\nS9030000FC\x1A",
                               {{0, 1}, {1, 2}, {2, 3}},
                               3,
                               0,
                               2},
                      GoodCase{"cpm_padding_to_128",
                               Format::IntelHex,
                               CpmPadded(":0300300002337A1E\r\n:00000001FF\r\n"),
                               {{0x30, 0x02}, {0x31, 0x33}, {0x32, 0x7A}},
                               3,
                               0x30,
                               0x32},
                      GoodCase{"cpm_padding_of_a_whole_block",
                               Format::SRecord,
                               CpmPadded(std::string(107, '\n') + "S1060000010203F3\r\nS9030000FC\r\n"),
                               {{0, 1}, {1, 2}, {2, 3}},
                               3,
                               0,
                               2}),
    [](const auto& info) { return std::string(info.param.Label); });

// With a base, image address base + k lands at board address k.
INSTANTIATE_TEST_SUITE_P(
    WithABase, GoodFiles,
    ::testing::Values(
        GoodCase{"intel_rom_at_e000",
                 Format::IntelHex,
                 ":04E00000A9018D00E5\n:02FFFE0000E021\n:00000001FF\n",
                 {{0x0000, 0xA9}, {0x0001, 0x01}, {0x0002, 0x8D}, {0x0003, 0x00}, {0x1FFE, 0x00}, {0x1FFF, 0xE0}},
                 6,
                 0xE000,
                 0xFFFF,
                 0xE000},
        GoodCase{"srecord_rom_at_e000",
                 Format::SRecord,
                 "S106E00001020313\nS903E0001C\n",
                 {{0x0000, 1}, {0x0001, 2}, {0x0002, 3}},
                 3,
                 0xE000,
                 0xE002,
                 0xE000},
        GoodCase{"intel_linear_page_one",
                 Format::IntelHex,
                 ":020000040001F9\n:0100000011EE\n:00000001FF\n",
                 {{0x0000, 0x11}},
                 1,
                 0x10000,
                 0x10000,
                 0x10000},
        GoodCase{"base_that_is_not_aligned",
                 Format::IntelHex,
                 ":0300300002337A1E\n:00000001FF\n",
                 {{0x00, 0x02}, {0x01, 0x33}, {0x02, 0x7A}},
                 3,
                 0x30,
                 0x32,
                 0x30}),
    [](const auto& info) { return std::string(info.param.Label); });

/// A file that starts as records but is refused, and what the reason says.
struct BadCase {
  const char* Label;
  Format Kind;
  std::string Text;
  std::string Reason;
  std::uint32_t Base = 0;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.Label; }

class BadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFiles, AreRefusedWithTheirLineAndReason) {
  const BadCase& c = GetParam();
  const std::vector<std::uint8_t> text = Bytes(c.Text);
  ASSERT_EQ(image::FormatOf(text), c.Kind);
  Memory memory{};
  const Result<image::Decoded, image::Refusal> decoded = image::DecodeRecords(c.Kind, text, memory, c.Base);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(image::RefusalText(decoded.Error()), c.Reason);
  EXPECT_EQ(decoded.Error().Kind, c.Kind);
}

INSTANTIATE_TEST_SUITE_P(
    Records, BadFiles,
    ::testing::Values(
        BadCase{"intel_wrong_checksum", Format::IntelHex, ":0300300002337A1F\n:00000001FF\n",
                "line 1: wrong checksum 0x1F, the record needs 0x1E"},
        BadCase{"intel_short_line", Format::IntelHex, ":0300300002337A1E\n:000001\n",
                "line 2: a short line: a record needs at least 5 bytes"},
        BadCase{"intel_count_disagrees", Format::IntelHex, ":0400300002337A1D\n:00000001FF\n",
                "line 1: the record says 4 data bytes but holds 3"},
        BadCase{"intel_past_8k", Format::IntelHex, ":01200000AA35\n:00000001FF\n",
                "line 1: data at address 0x2000, outside 0x0000-0x1FFF; -base=0x2000 loads it"},
        BadCase{"intel_linear_page_past_8k", Format::IntelHex, ":020000040001F9\n:01000000AA55\n:00000001FF\n",
                "line 2: data at address 0x10000, outside 0x0000-0x1FFF; -base=0x10000 loads it"},
        BadCase{"intel_overlap", Format::IntelHex, ":01001000AA45\n:01001000BB34\n:00000001FF\n",
                "line 2: overlapping records give address 0x0010 both 0xAA and 0xBB"},
        BadCase{"intel_no_end", Format::IntelHex, ":01001000AA45\n", "no end-of-file record (:00000001FF)"},
        BadCase{"intel_after_end", Format::IntelHex, ":00000001FF\n:01001000AA45\n",
                "line 2: a record after the end-of-file record"},
        BadCase{"intel_unknown_type", Format::IntelHex, ":00000006FA\n:00000001FF\n",
                "line 1: unknown record type 0x06"},
        BadCase{"intel_text_line_among_records", Format::IntelHex, ":01001000AA45\nhello\n:00000001FF\n",
                "line 2: not an Intel HEX record (it must begin with ':')"},
        BadCase{"srecord_wrong_checksum", Format::SRecord, "S1060000010203F4\nS9030000FC\n",
                "line 1: wrong checksum 0xF4, the record needs 0xF3"},
        BadCase{"srecord_bad_digit", Format::SRecord, "S1060000010203F3\nS10600000102G3F3\nS9030000FC\n",
                "line 2: 'G' is not a hex digit"},
        BadCase{"srecord_past_8k", Format::SRecord, "S1042000AA31\nS9030000FC\n",
                "line 1: data at address 0x2000, outside 0x0000-0x1FFF; -base=0x2000 loads it"},
        BadCase{"srecord_count_disagrees", Format::SRecord, "S1060000010203F3\nS5030002FA\nS9030000FC\n",
                "line 2: the count record says 2 data records, but 1 came before it"},
        BadCase{"srecord_no_end", Format::SRecord, "S1060000010203F3\n",
                "no end record (S7, S8 or S9, or a count record S5 or S6 last)"},
        BadCase{"srecord_data_after_the_count", Format::SRecord, "S5030000FC\nS1060000010203F3\n",
                "no end record (S7, S8 or S9, or a count record S5 or S6 last)"},
        BadCase{"srecord_reserved_s4", Format::SRecord, "S4030000FC\nS9030000FC\n", "line 1: S4 records are reserved"}),
    [](const auto& info) { return std::string(info.param.Label); });

// What no writer makes: refused wherever it is, with its line, never
// programmed as text.
INSTANTIATE_TEST_SUITE_P(
    SurelyWrong, BadFiles,
    ::testing::Values(
        BadCase{"typo_in_line_1", Format::IntelHex, ":O300300002337A1E\n:00000001FF\n",
                "line 1: 'O' is not a hex digit"},
        BadCase{"typo_in_line_1_of_s_records", Format::SRecord, "S1060000010203FG\nS9030000FC\n",
                "line 1: 'G' is not a hex digit"},
        BadCase{"nul", Format::IntelHex, ":0300300002337A1E\n:00000001FF\n" + std::string(1, '\0'),
                "line 3: a NUL byte (0x00) in a record file"},
        BadCase{"nul_inside_a_record", Format::IntelHex, ":03003000" + std::string(1, '\0') + "2337A1E\n:00000001FF\n",
                "line 1: a NUL byte (0x00) in a record file"},
        BadCase{"form_feed", Format::SRecord, "S1060000010203F3\n\f\nS9030000FC\n",
                "line 2: a form feed (0x0C) in a record file"},
        BadCase{"byte_past_ascii", Format::IntelHex, ":0300300002337A1E\n:00000001FF\xC3\xA4\n",
                "line 2: a byte 0xC3 in a record file"},
        BadCase{"leading_space", Format::IntelHex, ":0300300002337A1E\n :00000001FF\n",
                "line 2: a blank before the record (a record begins in the first column)"},
        BadCase{"leading_tab_in_line_1", Format::SRecord, "\tS1060000010203F3\nS9030000FC\n",
                "line 1: a blank before the record (a record begins in the first column)"},
        BadCase{"tab_inside_a_record", Format::IntelHex, ":03003000\t02337A1E\n:00000001FF\n",
                "line 1: a tab is not a hex digit"},
        BadCase{"comment_before_the_records", Format::IntelHex, "; made by hand\n:0300300002337A1E\n:00000001FF\n",
                "line 1: not an Intel HEX record (it must begin with ':')"},
        BadCase{"comment_after_a_blank_line", Format::SRecord, "\r\n* header\r\nS1060000010203F3\r\nS9030000FC\r\n",
                "line 2: not an S-record (it must begin with S and a digit)"},
        BadCase{"ctrl_z_inside", Format::IntelHex, ":0300300002337A1E\n\x1A:00000001FF\n",
                "line 2: a Ctrl-Z (0x1A) before the end of the file"},
        BadCase{"two_ctrl_z_without_cpm_blocks", Format::IntelHex, ":0300300002337A1E\n:00000001FF\n\x1A\x1A",
                "line 3: a Ctrl-Z (0x1A) before the end of the file"},
        BadCase{"cr_only_line_numbers", Format::IntelHex, ":0300300002337A1E\r\r:00000001FE\r",
                "line 3: wrong checksum 0xFE, the record needs 0xFF"},
        BadCase{"type_04_with_an_address", Format::IntelHex, ":020010040000EA\n:00000001FF\n",
                "line 1: a record of type 0x04 must have the address field 0x0000, not 0x0010"},
        BadCase{"type_02_with_an_address", Format::IntelHex, ":020100021000EB\n:00000001FF\n",
                "line 1: a record of type 0x02 must have the address field 0x0000, not 0x0100"},
        BadCase{"s5_with_data", Format::SRecord, "S1060000010203F3\nS5050001AABB94\nS9030000FC\n",
                "line 2: an S5 count record holds no data bytes, not 2"},
        BadCase{"s6_with_data", Format::SRecord, "S1060000010203F3\nS605000001AA4F\n",
                "line 2: an S6 count record holds no data bytes, not 1"},
        BadCase{"intel_only_end", Format::IntelHex, ":00000001FF\n", "it holds no data"},
        BadCase{"intel_empty_data_records", Format::IntelHex, ":00001000F0\n:00000001FF\n", "it holds no data"},
        BadCase{"srecord_header_and_end", Format::SRecord, "S00600004844521B\nS9030000FC\n", "it holds no data"}),
    [](const auto& info) { return std::string(info.param.Label); });

// Data outside the window: the base that loads the file, when one does.
INSTANTIATE_TEST_SUITE_P(
    OutsideTheWindow, BadFiles,
    ::testing::Values(BadCase{"rom_at_e000", Format::IntelHex, ":04E00000A9018D00E5\n:02FFFE0000E021\n:00000001FF\n",
                              "line 1: data at address 0xE000, outside 0x0000-0x1FFF; -base=0xE000 loads it"},
                      BadCase{"reset_vector_first", Format::IntelHex,
                              ":02FFFE0000E021\n:04E00000A9018D00E5\n:00000001FF\n",
                              "line 1: data at address 0xFFFE, outside 0x0000-0x1FFF; -base=0xE000 loads it"},
                      BadCase{"srecords_at_e000", Format::SRecord, "S106E00001020313\nS903E0001C\n",
                              "line 1: data at address 0xE000, outside 0x0000-0x1FFF; -base=0xE000 loads it"},
                      BadCase{"the_wrong_base", Format::IntelHex, ":04E00000A9018D00E5\n:00000001FF\n",
                              "line 1: data at address 0xE000, outside 0xC000-0xDFFF; -base=0xE000 loads it", 0xC000},
                      BadCase{"data_in_two_windows", Format::IntelHex, ":0100000011EE\n:0120000022BD\n:00000001FF\n",
                              "line 2: data at address 0x2000, outside 0x0000-0x1FFF"},
                      BadCase{"below_the_base", Format::IntelHex, ":0100000011EE\n:04E00000A9018D00E5\n:00000001FF\n",
                              "line 1: data at address 0x0000, outside 0xE000-0xFFFF", 0xE000},
                      BadCase{"a_later_fault_comes_without_a_base", Format::IntelHex,
                              ":04E00000A9018D00E5\n:00000001FE\n",
                              "line 1: data at address 0xE000, outside 0x0000-0x1FFF"},
                      BadCase{"no_end_record_comes_without_a_base", Format::SRecord, "S106E00001020313\n",
                              "line 1: data at address 0xE000, outside 0x0000-0x1FFF"},
                      BadCase{"an_overlap_in_the_other_window_comes_without_a_base", Format::IntelHex,
                              ":04E00000A9018D00E5\n:01E00000AA75\n:00000001FF\n",
                              "line 1: data at address 0xE000, outside 0x0000-0x1FFF"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(BadFiles, TheSuggestedBaseIsGivenApartFromTheText) {
  const std::vector<std::uint8_t> text = Bytes(":02FFFE0000E021\n:00000001FF\n");
  Memory memory{};
  const Result<image::Decoded, image::Refusal> decoded = image::DecodeRecords(Format::IntelHex, text, memory);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.Error().Line, 1U);
  EXPECT_EQ(decoded.Error().Reason, "data at address 0xFFFE, outside 0x0000-0x1FFF");
  EXPECT_EQ(decoded.Error().SuggestedBase, std::optional<std::uint32_t>(0xE000));
}

TEST(BadFiles, ABadHexDigitIsNamedWithItsLine) {
  const std::vector<std::uint8_t> text = Bytes(":0300300002337A1E\n:03003000023X7A1E\n:00000001FF\n");
  Memory memory{};
  const Result<image::Decoded, image::Refusal> decoded = image::DecodeRecords(Format::IntelHex, text, memory);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(image::RefusalText(decoded.Error()), "line 2: 'X' is not a hex digit");
}

TEST(FormatOf, ARawImageIsNeverTakenForRecords) {
  struct Case {
    const char* Label;
    std::vector<std::uint8_t> Head;
  };
  std::vector<std::uint8_t> binary_with_a_line = {0x02, 0x00, 0x30, '\n'};
  for (const char ch : std::string(":0300300002337A1E\n")) {
    binary_with_a_line.push_back(static_cast<std::uint8_t>(ch));  // a record-like line deep in a binary
  }
  binary_with_a_line.push_back(0xE5);
  for (const Case& c : {Case{"empty", {}}, Case{"8051 code", {0x02, 0x00, 0x30, 0x75, 0x81, 0x07}},
                        Case{"binary with a record-like line", binary_with_a_line},
                        Case{"text without a line end", Bytes("SX0600")}, Case{"gzip", {0x1F, 0x8B, 0x08, 0x00}}}) {
    EXPECT_EQ(image::FormatOf(c.Head), Format::Raw) << c.Label;
  }
  // Text from end to end that holds no record is no image either: it is
  // told as text, which is refused by name.
  for (const Case& c : {Case{"text that is no record", Bytes("Some notes\n")},
                        Case{"S without a digit", Bytes("SX0600\n")}, Case{"only blank lines", Bytes("\n \r\n\t\n")},
                        Case{"text with a line that merely begins with a colon", Bytes("notes\n: hello\n")}}) {
    EXPECT_EQ(image::FormatOf(c.Head), Format::Text) << c.Label;
  }
}

TEST(FormatOf, TheFirstLineThatIsNotBlankDecides) {
  struct Case {
    const char* Label;
    std::vector<std::uint8_t> Head;
    Format Kind;
  };
  std::vector<std::uint8_t> colon_then_binary = Bytes(":0300300002337A1E\n");
  colon_then_binary.push_back(0x00);
  std::vector<std::uint8_t> s_then_binary = Bytes("S1060000010203F3\n");
  s_then_binary.push_back(0xE5);
  for (const Case& c : {
           Case{"colon then binary", colon_then_binary, Format::IntelHex},
           Case{"S and a digit then binary", s_then_binary, Format::SRecord},
           Case{"colon and prose", Bytes(": hello\n"), Format::IntelHex},
           // An 8080 image that starts with LDA (0x3A) and binary after it.
           Case{"colon then binary", std::vector<std::uint8_t>{0x3A, 0x00, 0x20, 0xC3, 0x00, 0x01}, Format::Raw},
           Case{"a typo after the colon", Bytes(":O3003000\n"), Format::IntelHex},
           Case{"byte-order mark", Bytes(std::string(kByteOrderMark) + ":00000001FF\n"), Format::IntelHex},
           Case{"blank lines first", Bytes("\r\n \t\r\nS9030000FC\r\n"), Format::SRecord},
           Case{"leading blanks", Bytes("  :00000001FF\n"), Format::IntelHex},
           Case{"lone CR line ends", Bytes("\rS9030000FC\r"), Format::SRecord},
           Case{"a comment before records", Bytes("; image of the monitor\n:00000001FF\n"), Format::IntelHex},
           Case{"a title before S-records", Bytes("monitor\r\nS9030000FC\r\n\x1A"), Format::SRecord},
           Case{"ELF", {0x7F, 'E', 'L', 'F', 1, 1, 1}, Format::Elf},
       }) {
    EXPECT_EQ(image::FormatOf(c.Head), c.Kind) << c.Label;
  }
}

TEST(Addresses, LinearAddressesRunOnPast64KAndWrapAt4GWhileSegmentsWrapWithinTheirs) {
  struct Case {
    const char* Label;
    std::string Text;
    std::uint32_t Base;
    std::vector<image::AddressRange> Ranges;  ///< empty: refused for `Reason`
    std::string Reason = {};
  };
  const std::string data = ":08FFFC000102030405060708D9\n:00000001FF\n";
  const std::vector<Case> cases = {
      {"linear_into_the_next_64k", ":020000040000FA\n" + data, 0xF000, {{0xFFFC, 0x10003}}},
      {"linear_past_the_window",
       ":020000040000FA\n" + data,
       0xE000,
       {},
       "data at address 0x10000, outside 0xE000-0xFFFF"},
      {"segment_wraps_in_its_64k",
       ":020000020000FC\n" + data,
       0xE000,
       {},
       "data at address 0x0000, outside 0xE000-0xFFFF"},
      {"no_upper_address_wraps_as_a_segment", data, 0xE000, {}, "data at address 0x0000, outside 0xE000-0xFFFF"},
      {"linear_wraps_at_4g",
       ":02000004FFFFFC\n" + data,
       0xFFFFE000,
       {},
       "data at address 0x0000, outside 0xFFFFE000-0xFFFFFFFF"},
      {"s3_past_32_bits",
       "S309FFFFFFFF01020304F0\nS70500000000FA\n",
       0xFFFFE000,
       {},
       "data from 0xFFFFFFFF runs past 0xFFFFFFFF, the end of the 32-bit address space"},
      {"s3_up_to_32_bits", "S309FFFFFFFC01020304F3\nS70500000000FA\n", 0xFFFFE000, {{0xFFFFFFFC, 0xFFFFFFFF}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(Bytes(c.Text), c.Base);
    if (c.Ranges.empty()) {
      ASSERT_FALSE(loaded);
      EXPECT_EQ(loaded.Error().Reason, c.Reason);
      continue;
    }
    ASSERT_TRUE(loaded) << image::RefusalText(loaded.Error());
    EXPECT_EQ(loaded->Ranges, c.Ranges);
    const std::uint64_t first = c.Ranges.front().First - c.Base;
    for (std::uint64_t k = 0; k <= c.Ranges.front().Last - c.Ranges.front().First; ++k) {
      EXPECT_EQ(loaded->Memory[first + k], k + 1);
    }
  }
}

TEST(Addresses, ABaseWhoseWindowPasses32BitsIsASettingThatRecordAndElfFilesRefuse) {
  const std::vector<std::uint8_t> top = {0x01, 0x02, 0x03, 0x04};
  const std::vector<std::uint8_t> records = Bytes("S309FFFFFFFC01020304F3\nS70500000000FA\n");
  const std::vector<std::uint8_t> elf =
      MakeElf(ElfLayout{false, false, elf::kExecutable, {SegmentLayout{0xFFFFFFFC, top}}});
  for (const auto& [file, kind] : {std::pair{records, Format::SRecord}, std::pair{elf, Format::Elf}}) {
    SCOPED_TRACE(image::FormatName(kind));
    const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(file, 0xFFFFE001);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.Error().Kind, kind);
    EXPECT_EQ(loaded.Error().Why, image::RefusalKind::BadSetting);
    EXPECT_EQ(loaded.Error().Reason,
              "-base=0xFFFFE001 is too high for a file of image addresses: its 8192 bytes would pass 0xFFFFFFFF; give "
              "at most -base=0xFFFFE000");
    // The highest base whose window ends at 0xFFFFFFFF loads the top bytes.
    const Result<image::LoadedImage, image::Refusal> highest = image::LoadImage(file, 0xFFFFE000);
    ASSERT_TRUE(highest) << image::RefusalText(highest.Error());
    EXPECT_EQ(highest->Ranges, (std::vector<image::AddressRange>{{0xFFFFFFFC, 0xFFFFFFFF}}));
    EXPECT_TRUE(std::equal(top.begin(), top.end(), highest->Memory.end() - 4));
  }
  // A raw file's base is a file offset, which may be as large as the file.
  const Result<image::LoadedImage, image::Refusal> raw = image::LoadImage(std::vector<std::uint8_t>(4), 0xFFFFE001);
  ASSERT_FALSE(raw) << "it ends before its base";
  EXPECT_EQ(raw.Error().Why, image::RefusalKind::Unusable);
}

}  // namespace
}  // namespace emuload::testing
