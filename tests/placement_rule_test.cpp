// The placement rule that every format's result goes through: the base
// that would load a file whose data lies outside the window, offered only
// when the file loads with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "image/placement.h"

namespace emuload::testing {
namespace {

using image::AddressRange;
using image::Decoded;
using image::Refusal;

/// A decoder of a file whose data spans `span`: it loads at the bases in
/// `loads`, and is refused at any other for data outside the window.
struct SpanFile {
  AddressRange Span;
  std::vector<std::uint32_t> Loads;
  std::vector<std::uint32_t> Tried = {};

  Result<Decoded, Refusal> operator()(std::span<std::uint8_t> memory, std::uint32_t base) {
    Tried.push_back(base);
    if (std::find(Loads.begin(), Loads.end(), base) != Loads.end()) {
      memory[0] = 1;
      return Decoded{1, {{base, base}}};
    }
    Refusal refusal{image::Format::IntelHex, "data at address ..., outside ...", 1, std::nullopt};
    refusal.DataSpan = Span;
    return refusal;
  }
};

TEST(PlacementRule, OffersTheWindowThatHoldsAllTheDataOnlyWhenTheFileLoadsThere) {
  struct Case {
    const char* Label;
    AddressRange Span;
    std::vector<std::uint32_t> Loads;
    std::uint32_t Base;
    std::optional<std::uint32_t> Suggested;
    std::vector<std::uint32_t> Tried;
  };
  const std::vector<Case> cases = {
      {"one window, which loads", {0xE000, 0xFFFF}, {0xE000}, 0, 0xE000, {0, 0xE000}},
      {"one window, which refuses it", {0xE000, 0xFFFF}, {}, 0, std::nullopt, {0, 0xE000}},
      {"across two windows", {0x1F00, 0x2100}, {0x1F00}, 0, std::nullopt, {0}},
      {"in the window asked for", {0xE000, 0xE0FF}, {}, 0xE000, std::nullopt, {0xE000}},
      {"the highest window", {0xFFFFFFF0, 0xFFFFFFFF}, {0xFFFFE000}, 0, 0xFFFFE000, {0, 0xFFFFE000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Label);
    SpanFile file{c.Span, c.Loads};
    std::vector<std::uint8_t> memory(8192, 0xAA);
    const Result<Decoded, Refusal> decoded = image::DecodePlaced(
        memory, c.Base, [&file](std::span<std::uint8_t> window, std::uint32_t base) { return file(window, base); });
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.Error().SuggestedBase, c.Suggested);
    EXPECT_EQ(file.Tried, c.Tried);
    EXPECT_EQ(memory, std::vector<std::uint8_t>(8192, 0xAA)) << "the trial goes into a memory of its own";
  }
}

TEST(PlacementRule, PassesEveryOtherResultOnAsItIs) {
  std::vector<std::uint8_t> memory(8192);
  int calls = 0;
  const Result<Decoded, Refusal> loaded =
      image::DecodePlaced(memory, 0, [&calls](std::span<std::uint8_t> /*window*/, std::uint32_t /*base*/) {
        ++calls;
        return Result<Decoded, Refusal>(Decoded{3, {{0, 2}}});
      });
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->DataBytes, 3U);
  // A refusal without a span of data (a wrong checksum) is tried nowhere else.
  const Result<Decoded, Refusal> refused =
      image::DecodePlaced(memory, 0, [&calls](std::span<std::uint8_t> /*window*/, std::uint32_t /*base*/) {
        ++calls;
        return Result<Decoded, Refusal>(Refusal{image::Format::SRecord, "wrong checksum", 2, std::nullopt});
      });
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Error().Reason, "wrong checksum");
  EXPECT_FALSE(refused.Error().SuggestedBase);
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace emuload::testing
