#include "platform/spin_margin.h"

#include <gtest/gtest.h>

#include <vector>

namespace emuload::testing {
namespace {

using platform::SpinMargin;

/// The margin after a window of `usual` wake-ups with `late` among the last ones.
std::uint64_t MarginAfter(std::uint64_t usual, const std::vector<std::uint64_t>& late) {
  SpinMargin margin;
  for (std::size_t i = 0; i < SpinMargin::kWindow; ++i) {
    margin.Observe(usual);
  }
  for (const std::uint64_t ns : late) {
    margin.Observe(ns);
  }
  return margin.Ns();
}

TEST(SpinMargin, StartsAtTheMostUntilAWindowOfWakeUpsIsSeen) {
  SpinMargin margin;
  EXPECT_EQ(margin.Ns(), SpinMargin::kMostNs);
  for (std::size_t i = 0; i + SpinMargin::kRank < SpinMargin::kWindow; ++i) {
    margin.Observe(0);
    EXPECT_EQ(margin.Ns(), SpinMargin::kMostNs) << i;
  }
  margin.Observe(0);
  EXPECT_EQ(margin.Ns(), SpinMargin::kLeastNs);
}

struct MarginCase {
  const char* Name;
  std::uint64_t Usual;
  std::vector<std::uint64_t> Late;
  std::uint64_t Expected;
};

class SpinMarginCases : public ::testing::TestWithParam<MarginCase> {};

TEST_P(SpinMarginCases, FollowsTheLatestWakeUpOfTheWindow) {
  EXPECT_EQ(MarginAfter(GetParam().Usual, GetParam().Late), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpinMarginCases,
    ::testing::Values(MarginCase{"SteadyWakeUpsPlusHeadroom", 20'000, {}, 25'000},
                      MarginCase{"NeverBelowTheLeast", 0, {}, SpinMargin::kLeastNs},
                      MarginCase{"OneLateOneRaisesIt", 10'000, {30'000}, 35'000},
                      MarginCase{"TheLatestCounts", 10'000, {40'000, 20'000, 30'000}, 45'000},
                      MarginCase{"NeverAboveTheMost", 10'000, {4'000'000, 900'000, 300'000}, SpinMargin::kMostNs}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SpinMargin, FallsBackOnceTheLateWakeUpsLeaveTheWindow) {
  SpinMargin margin;
  margin.Observe(50'000);
  for (std::size_t i = 0; i + 1 < SpinMargin::kWindow; ++i) {
    margin.Observe(8'000);
  }
  EXPECT_EQ(margin.Ns(), 55'000U) << "the late one is still in the window";
  margin.Observe(8'000);
  EXPECT_EQ(margin.Ns(), 13'000U);
}

}  // namespace
}  // namespace emuload::testing
