#include "platform/spin_margin.h"

#include <gtest/gtest.h>

#include <vector>

namespace emuload::testing {
namespace {

using platform::SpinMargin;

/// A margin after a window of `usual` wake-ups with `late` among the last ones.
SpinMargin MarginAfter(std::uint64_t usual, const std::vector<std::uint64_t>& late) {
  SpinMargin margin;
  for (std::size_t i = 0; i < SpinMargin::kWindow; ++i) {
    margin.Observe(usual);
  }
  for (const std::uint64_t ns : late) {
    margin.Observe(ns);
  }
  return margin;
}

TEST(SpinMargin, StartsAtTheMostUntilAWindowOfWakeUpsIsSeen) {
  for (const SpinMargin::Rule& rule : {SpinMargin::kRealTime, SpinMargin::kNormal}) {
    SpinMargin margin;
    EXPECT_EQ(margin.Ns(rule), SpinMargin::kMostNs);
    for (std::size_t i = 0; i + rule.Rank < SpinMargin::kWindow; ++i) {
      margin.Observe(0);
      EXPECT_EQ(margin.Ns(rule), SpinMargin::kMostNs) << "rank " << rule.Rank << ", wake-up " << i;
    }
    margin.Observe(0);
    EXPECT_EQ(margin.Ns(rule), SpinMargin::kLeastNs) << "rank " << rule.Rank;
  }
}

struct MarginCase {
  const char* Name;
  std::uint64_t Usual;
  std::vector<std::uint64_t> Late;
  std::uint64_t RealTime;  ///< the margin with real-time scheduling
  std::uint64_t Normal;    ///< and with the normal scheduler
};

class SpinMarginCases : public ::testing::TestWithParam<MarginCase> {};

/// With real-time scheduling the margin follows the third latest wake-up of
/// the window and 2 us; with the normal scheduler the latest and 5 us.
TEST_P(SpinMarginCases, FollowsTheWakeUpsOfTheWindowByTheRuleOfTheScheduling) {
  const SpinMargin margin = MarginAfter(GetParam().Usual, GetParam().Late);
  EXPECT_EQ(margin.Ns(SpinMargin::kRealTime), GetParam().RealTime);
  EXPECT_EQ(margin.Ns(SpinMargin::kNormal), GetParam().Normal);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpinMarginCases,
    ::testing::Values(
        MarginCase{"SteadyWakeUpsPlusHeadroom", 20'000, {}, 22'000, 25'000},
        MarginCase{"NeverBelowTheLeast", 0, {}, SpinMargin::kLeastNs, SpinMargin::kLeastNs},
        MarginCase{"TwoLateOnesOnlyRaiseTheNormalOne", 10'000, {60'000, 50'000}, 12'000, 65'000},
        MarginCase{"ThreeLateOnesRaiseBoth", 10'000, {60'000, 30'000, 70'000}, 32'000, 75'000},
        MarginCase{
            "NeverAboveTheMost", 10'000, {4'000'000, 900'000, 300'000}, SpinMargin::kMostNs, SpinMargin::kMostNs}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(SpinMargin, FallsBackOnceTheLateWakeUpsLeaveTheWindow) {
  SpinMargin margin;
  for (int i = 0; i < 3; ++i) {
    margin.Observe(50'000);
  }
  for (std::size_t i = 0; i + 1 < SpinMargin::kWindow; ++i) {
    margin.Observe(8'000);
  }
  EXPECT_EQ(margin.Ns(SpinMargin::kNormal), 55'000U) << "one late one is still in the window";
  EXPECT_EQ(margin.Ns(SpinMargin::kRealTime), 10'000U);
  margin.Observe(8'000);
  EXPECT_EQ(margin.Ns(SpinMargin::kNormal), 13'000U);
}

}  // namespace
}  // namespace emuload::testing
