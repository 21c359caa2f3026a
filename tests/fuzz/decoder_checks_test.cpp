#include "decoder_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace emuload::fuzz {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

const std::vector<std::uint8_t> kTwoLines = Bytes(":00000001FF\n:00000001FF\n");
const RefusalRules kByLine{Place::Line, {"no end record"}};
const RefusalRules kByAddress{Place::Address, {}};

/// A decoder that stores 0x5A at 0x0100 and 0x0101 and says so.
Result<image::Decoded> Sound(std::span<std::uint8_t> window) {
  window[0x100] = 0x5A;
  window[0x101] = 0x5A;
  return image::Decoded{2, 0x100, 0x101};
}

DecodeInto Refusing(const std::string& reason, int error_number = 0) {
  return [=](std::span<std::uint8_t>) -> Result<image::Decoded> { return Failure{reason, error_number}; };
}

TEST(DecoderChecks, PassASoundDecoderAndTheRefusalsTheRulesAllow) {
  CheckDecoder(kTwoLines, Sound, kByLine);
  CheckDecoder(kTwoLines, Refusing("line 2: wrong checksum"), kByLine);
  CheckDecoder(kTwoLines, Refusing("line 3: after the last line end"), kByLine);
  CheckDecoder(kTwoLines, Refusing("no end record"), kByLine);
  CheckDecoder(kTwoLines, Refusing("segment at offset 0x40 runs past the file's end"), kByAddress);
  CheckDecoder(
      kTwoLines, [](std::span<std::uint8_t>) { return image::Decoded{}; }, kByLine);
}

/// A decoder with one fault, and the broken rule that the check must report.
struct Broken {
  const char* Label;
  DecodeInto Decode;
  RefusalRules Rules;
  const char* Report;
};

void PrintTo(const Broken& c, std::ostream* os) { *os << c.Label; }

class BrokenDecoders : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenDecoders, StopTheRunWithTheRuleTheyBreak) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(CheckDecoder(kTwoLines, GetParam().Decode, GetParam().Rules), GetParam().Report);
}

int calls = 0;

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenDecoders,
    ::testing::Values(Broken{"store_past_the_window",
                             [](std::span<std::uint8_t> window) {
                               window.data()[window.size()] = 1;
                               return image::Decoded{};
                             },
                             kByLine, "outside the board's window"},
                      Broken{"store_before_the_window",
                             [](std::span<std::uint8_t> window) {
                               window.data()[-1] = 1;
                               return image::Decoded{};
                             },
                             kByLine, "outside the board's window"},
                      Broken{"accepts_every_other_time",
                             [](std::span<std::uint8_t>) -> Result<image::Decoded> {
                               if (++calls % 2 == 0) {
                                 return Failure{"line 1: no", 0};
                               }
                               return image::Decoded{};
                             },
                             kByLine, "accepted once and refused once"},
                      Broken{"stores_a_different_byte_each_time",
                             [](std::span<std::uint8_t> window) {
                               window[0] = static_cast<std::uint8_t>(++calls);
                               return image::Decoded{1, 0, 0};
                             },
                             kByLine, "leave different memory"},
                      Broken{"refuses_for_a_different_reason_each_time",
                             [](std::span<std::uint8_t>) -> Result<image::Decoded> {
                               return Failure{"line 1: reason " + std::to_string(++calls), 0};
                             },
                             kByLine, "refused for different reasons"},
                      Broken{"refusal_without_a_line", Refusing("wrong checksum"), kByLine, "names no place"},
                      Broken{"refusal_with_a_line_past_the_input", Refusing("line 4: wrong checksum"), kByLine,
                             "names no place"},
                      Broken{"refusal_with_a_line_and_no_reason", Refusing("line 1: "), kByLine, "names no place"},
                      Broken{"refusal_with_line_zero", Refusing("line 0: wrong checksum"), kByLine, "names no place"},
                      Broken{"refusal_with_an_address_alone", Refusing("0x1234"), kByAddress, "names no place"},
                      Broken{"refusal_without_an_address", Refusing("not an ELF file"), kByAddress, "names no place"},
                      Broken{"refusal_with_a_system_error", Refusing("line 1: no", 5), kByLine, "system error number"},
                      Broken{"miscounted_bytes",
                             [](std::span<std::uint8_t> window) {
                               window[0x100] = 1;
                               window[0x101] = 2;
                               return image::Decoded{1, 0x100, 0x101};
                             },
                             kByLine, "counts 1 bytes but the input gives 2"},
                      Broken{"wrong_highest_address",
                             [](std::span<std::uint8_t> window) {
                               window[0x100] = 1;
                               return image::Decoded{1, 0x100, 0x1FF};
                             },
                             kByLine, "lowest or highest address"},
                      Broken{"stored_byte_from_the_memory",
                             [](std::span<std::uint8_t> window) {
                               window[0x100] = static_cast<std::uint8_t>(window[0x200] ^ 1);
                               return image::Decoded{1, 0x100, 0x100};
                             },
                             kByLine, "depends on what the memory held"}));

}  // namespace
}  // namespace emuload::fuzz
