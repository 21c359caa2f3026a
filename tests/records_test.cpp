#include "image/records.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace emuload::testing {
namespace {

using image::Format;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

using Memory = std::array<std::uint8_t, 8192>;

/// A file that decodes, and what it must leave where.
struct GoodCase {
  const char* Label;
  Format Kind;
  std::string Text;
  std::vector<std::pair<unsigned, std::uint8_t>> Stored;  // address, byte
  std::size_t DataBytes;
  unsigned Lowest;
  unsigned Highest;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.Label; }

class GoodFiles : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodFiles, DecodeEachByteToItsAddressAndLeaveTheRestAlone) {
  const GoodCase& c = GetParam();
  const std::vector<std::uint8_t> text = Bytes(c.Text);
  ASSERT_EQ(image::FormatOf(text), c.Kind);
  Memory memory{};
  const Result<image::Decoded> decoded = image::DecodeRecords(c.Kind, text, memory);
  ASSERT_TRUE(decoded) << decoded.Error().Reason;
  EXPECT_EQ(decoded->DataBytes, c.DataBytes);
  if (c.DataBytes > 0) {
    EXPECT_EQ(decoded->Lowest, c.Lowest);
    EXPECT_EQ(decoded->Highest, c.Highest);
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
                                           GoodCase{"intel_only_end", Format::IntelHex, ":00000001FF\n", {}, 0, 0, 0},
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

/// A file that starts as records but is refused, and what the reason says.
struct BadCase {
  const char* Label;
  Format Kind;
  std::string Text;
  std::string Reason;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.Label; }

class BadFiles : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadFiles, AreRefusedWithTheirLineAndReason) {
  const BadCase& c = GetParam();
  const std::vector<std::uint8_t> text = Bytes(c.Text);
  ASSERT_EQ(image::FormatOf(text), c.Kind);
  Memory memory{};
  const Result<image::Decoded> decoded = image::DecodeRecords(c.Kind, text, memory);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.Error().Reason, c.Reason);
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
                "line 1: data at address 0x2000, outside 0x0000-0x1FFF"},
        BadCase{"intel_linear_page_past_8k", Format::IntelHex, ":020000040001F9\n:01000000AA55\n:00000001FF\n",
                "line 2: data at address 0x10000, outside 0x0000-0x1FFF"},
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
                "line 1: data at address 0x2000, outside 0x0000-0x1FFF"},
        BadCase{"srecord_count_disagrees", Format::SRecord, "S1060000010203F3\nS5030002FA\nS9030000FC\n",
                "line 2: the count record says 2 data records, but 1 came before it"},
        BadCase{"srecord_no_end", Format::SRecord, "S1060000010203F3\n",
                "no end record (S7, S8 or S9, or a count record S5 or S6 last)"},
        BadCase{"srecord_data_after_the_count", Format::SRecord, "S5030000FC\nS1060000010203F3\n",
                "no end record (S7, S8 or S9, or a count record S5 or S6 last)"},
        BadCase{"srecord_reserved_s4", Format::SRecord, "S4030000FC\nS9030000FC\n", "line 1: S4 records are reserved"}),
    [](const auto& info) { return std::string(info.param.Label); });

TEST(BadFiles, ABadHexDigitIsNamedWithItsLine) {
  const std::vector<std::uint8_t> text = Bytes(":0300300002337A1E\n:03003000023X7A1E\n:00000001FF\n");
  Memory memory{};
  const Result<image::Decoded> decoded = image::DecodeRecords(Format::IntelHex, text, memory);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.Error().Reason, "line 2: 'X' is not a hex digit");
}

TEST(FormatOf, ARawImageIsNeverTakenForRecords) {
  struct Case {
    const char* Label;
    std::vector<std::uint8_t> Head;
  };
  std::vector<std::uint8_t> binary_colon = Bytes(":0300300002337A1E\n");
  binary_colon.push_back(0x00);  // a binary that begins like a record
  std::vector<std::uint8_t> binary_s = Bytes("S1060000010203F3\n");
  binary_s.push_back(0xE5);
  for (const Case& c :
       {Case{"empty", {}}, Case{"colon then binary", binary_colon}, Case{"S then binary", binary_s},
        Case{"text that is no record", Bytes("Some notes\n")}, Case{"S without a digit", Bytes("SX0600\n")},
        Case{"colon and prose", Bytes(": hello\n")}, Case{"8051 code", {0x02, 0x00, 0x30, 0x75, 0x81, 0x07}}}) {
    EXPECT_EQ(image::FormatOf(c.Head), Format::Raw) << c.Label;
  }
}

}  // namespace
}  // namespace emuload::testing
