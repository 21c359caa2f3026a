#include "decoder_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "require.h"

namespace emuload::fuzz {
namespace {

constexpr std::uint32_t kBase = 0xE000;

image::Refusal LineRefusal(std::string reason, std::size_t line = 1) {
  return image::Refusal{image::Format::IntelHex, std::move(reason), line, std::nullopt};
}

/// A refusal check that asks for a reason, as the real ones do first.
void NeedsReason(const image::Refusal& refusal) { Require(!refusal.Reason.empty(), "a refusal without a reason"); }

/// A decoder that stores 0x5A at board addresses 0x0100, 0x0101 and 0x0200 and says so.
Decoding Sound(std::span<std::uint8_t> window) {
  window[0x100] = 0x5A;
  window[0x101] = 0x5A;
  window[0x200] = 0x00;
  return image::Decoded{3, {{kBase + 0x100, kBase + 0x101}, {kBase + 0x200, kBase + 0x200}}};
}

TEST(DecoderChecks, PassASoundDecoderAndAConsistentRefusal) {
  CheckDecoder(Sound, kBase, NeedsReason);
  int checked = 0;
  CheckDecoder([](std::span<std::uint8_t>) -> Decoding { return LineRefusal("wrong checksum", 2); }, kBase,
               [&](const image::Refusal& refusal) {
                 EXPECT_EQ(refusal.Reason, "wrong checksum");
                 EXPECT_EQ(refusal.Line, 2U);
                 ++checked;
               });
  EXPECT_EQ(checked, 1) << "the refusal is checked once";
}

/// A decoder with one fault, and the broken rule that the check must report.
struct Broken {
  const char* Label;
  DecodeInto Decode;
  const char* Report;
};

void PrintTo(const Broken& c, std::ostream* os) { *os << c.Label; }

class BrokenDecoders : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenDecoders, StopTheRunWithTheRuleTheyBreak) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(CheckDecoder(GetParam().Decode, kBase, NeedsReason), GetParam().Report);
}

int calls = 0;

INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenDecoders,
    ::testing::Values(
        Broken{"store_past_the_window",
               [](std::span<std::uint8_t> window) -> Decoding {
                 window.data()[window.size()] = 1;
                 return Sound(window);
               },
               "outside the board's window"},
        Broken{"store_before_the_window",
               [](std::span<std::uint8_t> window) -> Decoding {
                 window.data()[-1] = 1;
                 return Sound(window);
               },
               "outside the board's window"},
        Broken{"accepts_every_other_time",
               [](std::span<std::uint8_t> window) -> Decoding {
                 if (++calls % 2 == 0) {
                   return LineRefusal("no");
                 }
                 return Sound(window);
               },
               "accepted once and refused once"},
        Broken{"stores_a_different_byte_each_time",
               [](std::span<std::uint8_t> window) -> Decoding {
                 window[0] = static_cast<std::uint8_t>(++calls);
                 return image::Decoded{1, {{kBase, kBase}}};
               },
               "leave different memory"},
        Broken{"refuses_for_a_different_reason_each_time",
               [](std::span<std::uint8_t>) -> Decoding { return LineRefusal("reason " + std::to_string(++calls)); },
               "refused for different reasons"},
        Broken{"refuses_at_a_different_line_each_time",
               [](std::span<std::uint8_t>) -> Decoding { return LineRefusal("reason", ++calls); },
               "refused for different reasons"},
        Broken{"refusal_that_breaks_the_rules_of_refusals",
               [](std::span<std::uint8_t>) -> Decoding { return LineRefusal(""); }, "a refusal without a reason"},
        Broken{"accepts_storing_nothing", [](std::span<std::uint8_t>) -> Decoding { return image::Decoded{}; },
               "accepted that stores nothing"},
        Broken{"miscounted_bytes",
               [](std::span<std::uint8_t> window) -> Decoding {
                 Decoding decoded = Sound(window);
                 decoded->DataBytes = 2;
                 return decoded;
               },
               "counts 2 bytes but the input gives 3"},
        Broken{"board_addresses_for_image_addresses",
               [](std::span<std::uint8_t> window) -> Decoding {
                 (void)Sound(window);
                 return image::Decoded{3, {{0x100, 0x101}, {0x200, 0x200}}};
               },
               "ranges are not those of the bytes stored"},
        Broken{"neighbours_not_merged",
               [](std::span<std::uint8_t> window) -> Decoding {
                 Decoding decoded = Sound(window);
                 decoded->Ranges = {{kBase + 0x100, kBase + 0x100}, {kBase + 0x101, kBase + 0x101},
                                    {kBase + 0x200, kBase + 0x200}};
                 return decoded;
               },
               "ranges are not those of the bytes stored"},
        Broken{"a_range_missing",
               [](std::span<std::uint8_t> window) -> Decoding {
                 Decoding decoded = Sound(window);
                 decoded->Ranges.pop_back();
                 return decoded;
               },
               "ranges are not those of the bytes stored"},
        Broken{"stored_byte_from_the_memory",
               [](std::span<std::uint8_t> window) -> Decoding {
                 window[0x300] = static_cast<std::uint8_t>(window[0x400] ^ 1);
                 return Sound(window);
               },
               "depends on what the memory held"}));

}  // namespace
}  // namespace emuload::fuzz
