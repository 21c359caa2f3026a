#include "refusal_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace emuload::fuzz {
namespace {

/// A file of three lines, the second blank.
const std::string kFile = ":00000001FF\n \t\r\n:00000001FF\n";
constexpr std::uint32_t kRecordBase = 0xE000;
constexpr std::uint32_t kElfBase = 0;

/// A refusal, whether the rules allow it, and if not the rule it breaks.
struct RefusalCase {
  const char* Label;
  image::Format Kind;
  std::string Reason;
  std::size_t Line;
  std::optional<std::uint32_t> Suggested;
  const char* Report;  ///< nullptr: the rules allow it
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Label; }

void CheckRefusal(const RefusalCase& c) {
  const image::Refusal refusal{c.Kind, c.Reason, c.Line, c.Suggested};
  if (c.Kind == image::Format::Elf) {
    CheckElfRefusal(refusal, kElfBase);
  } else {
    const std::span<const std::uint8_t> file(reinterpret_cast<const std::uint8_t*>(kFile.data()), kFile.size());
    CheckRecordRefusal(refusal, file, kRecordBase);
  }
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, PassOrStopTheRunWithTheRuleTheyBreak) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (GetParam().Report == nullptr) {
    CheckRefusal(GetParam());
  } else {
    EXPECT_DEATH(CheckRefusal(GetParam()), GetParam().Report);
  }
}

constexpr image::Format kHex = image::Format::IntelHex;
constexpr image::Format kElf = image::Format::Elf;

INSTANTIATE_TEST_SUITE_P(
    Records, Refusals,
    ::testing::Values(
        RefusalCase{"a_line_and_a_reason", kHex, "wrong checksum 0x1F, the record needs 0x1E", 3, {}, nullptr},
        RefusalCase{"no_end_record", kHex, "no end-of-file record (:00000001FF)", 0, {}, nullptr},
        RefusalCase{"no_data", kHex, "it holds no data", 0, {}, nullptr},
        RefusalCase{"outside_with_a_base", kHex, "data at address 0x2000, outside 0xE000-0xFFFF", 1, 0x2000, nullptr},
        RefusalCase{"outside_past_the_top", kHex, "data at address 0x10000, outside 0xE000-0xFFFF", 1, {}, nullptr},
        RefusalCase{"no_reason", kHex, "", 1, {}, "without a reason"},
        RefusalCase{"no_line", kHex, "wrong checksum 0x1F, the record needs 0x1E", 0, {}, "names no line"},
        RefusalCase{"a_whole_file_reason_reworded", kHex, "no end record", 0, {}, "names no line"},
        RefusalCase{"a_line_past_the_end", kHex, "wrong checksum", 4, {}, "past the file's end"},
        RefusalCase{"a_blank_line", kHex, "wrong checksum", 2, {}, "which is blank"},
        RefusalCase{
            "outside_without_a_line", kHex, "data at address 0x2000, outside 0xE000-0xFFFF", 0, {}, "names no line"},
        RefusalCase{"outside_without_the_address",
                    kHex,
                    "data at 0x2000, outside 0xE000-0xFFFF",
                    1,
                    {},
                    "not named as data at an address"},
        RefusalCase{"outside_with_a_lower_case_address",
                    kHex,
                    "data at address 0x20ff, outside 0xE000-0xFFFF",
                    1,
                    {},
                    "without its address"},
        RefusalCase{"inside_the_window",
                    kHex,
                    "data at address 0xE100, outside 0xE000-0xFFFF",
                    1,
                    {},
                    "data inside the window is refused"},
        RefusalCase{"the_board's_own_window",
                    kHex,
                    "data at address 0x2000, outside 0x0000-0x1FFF",
                    1,
                    {},
                    "names another window"},
        RefusalCase{"more_after_the_window",
                    kHex,
                    "data at address 0x2000, outside 0xE000-0xFFFF; more",
                    1,
                    {},
                    "names another window"},
        RefusalCase{"a_base_for_another_fault", kHex, "wrong checksum", 1, 0x2000, "not of data outside the window"},
        RefusalCase{"an_unaligned_base", kHex, "data at address 0x2000, outside 0xE000-0xFFFF", 1, 0x2100,
                    "not another 8 KB-aligned window"},
        RefusalCase{"the_same_base", kHex, "data at address 0x2000, outside 0xE000-0xFFFF", 1, kRecordBase,
                    "not another 8 KB-aligned window"}));

INSTANTIATE_TEST_SUITE_P(
    Elf, Refusals,
    ::testing::Values(
        RefusalCase{"a_header_fault", kElf, "ELF version 3, not 1", 0, {}, nullptr},
        RefusalCase{"outside_with_a_base", kElf, "the loadable segment at 0xE000-0xE00C, outside 0x0000-0x1FFF", 0,
                    0xE000, nullptr},
        RefusalCase{"across_the_window's_end",
                    kElf,
                    "the loadable segment at 0x0000-0x2000, outside 0x0000-0x1FFF (it holds the file's own ELF "
                    "headers, which GNU ld -n or a linker script's PHDRS leave out)",
                    0,
                    {},
                    nullptr},
        RefusalCase{"an_overlap", kElf, "overlapping segments give address 0x0100 both 0x01 and 0x02", 0, {}, nullptr},
        RefusalCase{"no_reason", kElf, "", 0, {}, "without a reason"},
        RefusalCase{"a_line", kElf, "ELF version 3, not 1", 3, {}, "names line 3"},
        RefusalCase{"inside_the_window",
                    kElf,
                    "the loadable segment at 0x0100-0x0200, outside 0x0000-0x1FFF",
                    0,
                    {},
                    "a segment inside the window is refused"},
        RefusalCase{"not_by_its_segment",
                    kElf,
                    "data at address 0x2000, outside 0x0000-0x1FFF",
                    0,
                    {},
                    "not named by its segment"},
        RefusalCase{"without_its_last_address",
                    kElf,
                    "the loadable segment at 0x2000, outside 0x0000-0x1FFF",
                    0,
                    {},
                    "without its addresses"},
        RefusalCase{"another_window",
                    kElf,
                    "the loadable segment at 0x2000-0x2001, outside 0x2000-0x3FFF",
                    0,
                    {},
                    "names another window"},
        RefusalCase{"more_after_the_window",
                    kElf,
                    "the loadable segment at 0x2000-0x2001, outside 0x0000-0x1FFF!",
                    0,
                    {},
                    "names another window"},
        RefusalCase{"an_overlap_outside",
                    kElf,
                    "overlapping segments give address 0x4000 both 0x01 and 0x02",
                    0,
                    {},
                    "an overlap names no address inside the window"},
        RefusalCase{"a_base_for_an_overlap", kElf, "overlapping segments give address 0x0100 both 0x01 and 0x02", 0,
                    0x2000, "not of data outside the window"}));

}  // namespace
}  // namespace emuload::fuzz
