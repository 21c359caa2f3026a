// The clock twin: no wait ends early, the pass's scheduling and timer
// period are raised only for the pass and given back, and the margin
// follows the wake-ups seen.
#include "platform/windows/windows_clock.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <windows.h>

#include "platform/timed_pass.h"

namespace emuload::testing {
namespace {

constexpr std::uint64_t kNsPerMs = 1'000'000;

TEST(WindowsClock, NoWaitEndsBeforeItsTime) {
  platform::WindowsClock clock;
  const platform::TimedPass pass(&clock);
  for (const std::uint16_t ms : {1, 1, 1, 2, 10, 1, 1, 3}) {
    const std::uint64_t start = clock.NowNs();
    clock.WaitMs(ms);
    EXPECT_GE(clock.NowNs() - start, ms * kNsPerMs) << ms << " ms";
  }
}

TEST(WindowsClock, AWaitOutsideAPassIsAPassOfItsOwn) {
  platform::WindowsClock clock;
  const std::uint64_t start = clock.NowNs();
  clock.WaitMs(1);
  EXPECT_GE(clock.NowNs() - start, kNsPerMs);
  EXPECT_FALSE(clock.FineTimer()) << "the timer's period is given back after the wait";
  EXPECT_FALSE(clock.RealTime());
}

TEST(WindowsClock, APassRaisesTheThreadAndTheTimerAndGivesThemBack) {
  const HANDLE self = ::GetCurrentThread();
  ASSERT_NE(::SetThreadPriority(self, THREAD_PRIORITY_BELOW_NORMAL), 0);
  {
    platform::WindowsClock clock;
    {
      const platform::TimedPass pass(&clock);
      EXPECT_TRUE(clock.RealTime());
      EXPECT_TRUE(clock.FineTimer());
      EXPECT_EQ(::GetThreadPriority(self), THREAD_PRIORITY_TIME_CRITICAL);
      EXPECT_FALSE(clock.TimedPassMayStretch());
      {
        const platform::TimedPass nested(&clock);
        EXPECT_EQ(::GetThreadPriority(self), THREAD_PRIORITY_TIME_CRITICAL);
      }
      EXPECT_TRUE(clock.RealTime()) << "the inner pass's end keeps the outer's";
    }
    EXPECT_FALSE(clock.RealTime());
    EXPECT_FALSE(clock.FineTimer());
    EXPECT_EQ(::GetThreadPriority(self), THREAD_PRIORITY_BELOW_NORMAL);
  }
  ::SetThreadPriority(self, THREAD_PRIORITY_NORMAL);
}

/// Scheduling calls that refuse every change.
class RefusingCalls final : public platform::SchedulerCalls {
 public:
  Result<platform::SchedulingPolicy> Current() override { return platform::SchedulingPolicy{SCHED_OTHER, 0}; }
  Status Set(const platform::SchedulingPolicy& /*policy*/) override { return SystemFailure(EPERM); }
  Result<std::uint64_t> Slice() override { return std::uint64_t{0}; }
  Status SetSlice(std::uint64_t /*ns*/) override { return SystemFailure(ENOSYS); }
};

TEST(WindowsClock, WhereThePriorityIsRefusedThePassMayStretch) {
  RefusingCalls calls;
  platform::WindowsClock clock(calls);
  const platform::TimedPass pass(&clock);
  EXPECT_FALSE(clock.RealTime());
  EXPECT_TRUE(clock.TimedPassMayStretch());
  const std::uint64_t start = clock.NowNs();
  clock.WaitMs(1);
  EXPECT_GE(clock.NowNs() - start, kNsPerMs);
}

TEST(WindowsSchedulerCalls, RealTimeIsTheHighestPriorityAndTheNormalPolicyAnyOther) {
  platform::WindowsSchedulerCalls calls;
  const Result<platform::SchedulingPolicy> before = calls.Current();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->Policy, SCHED_OTHER);
  ASSERT_TRUE(calls.Set({SCHED_FIFO, 1}));
  EXPECT_EQ(calls.Current()->Policy, SCHED_FIFO);
  ASSERT_TRUE(calls.Set(*before));
  EXPECT_EQ(*calls.Current(), *before);
  EXPECT_EQ(*calls.Slice(), 0U) << "no slice of a thread's own";
  EXPECT_FALSE(calls.SetSlice(100'000));
}

TEST(WakeMargin, StartsAtItsMostAndFollowsTheLatestWakeUpsOfItsWindow) {
  platform::WakeMargin margin;
  EXPECT_EQ(margin.Ns(), platform::WakeMargin::kMostNs) << "nothing is slept before a wake-up was seen";
  for (std::size_t i = 0; i < platform::WakeMargin::kWindow; ++i) {
    margin.Observe(100'000);
  }
  EXPECT_EQ(margin.Ns(), 100'000 + platform::WakeMargin::kHeadroomNs);
  margin.Observe(1'100'000);
  EXPECT_EQ(margin.Ns(), 1'100'000 + platform::WakeMargin::kHeadroomNs) << "one late wake-up raises it";
  for (std::size_t i = 0; i < platform::WakeMargin::kWindow; ++i) {
    margin.Observe(0);
  }
  EXPECT_EQ(margin.Ns(), platform::WakeMargin::kHeadroomNs) << "the window forgets";
  margin.Observe(9'000'000);
  EXPECT_EQ(margin.Ns(), platform::WakeMargin::kMostNs);
}

TEST(WindowsClock, MonotonicNowNeverGoesBack) {
  std::uint64_t last = platform::MonotonicNowNs();
  for (int i = 0; i < 10'000; ++i) {
    const std::uint64_t now = platform::MonotonicNowNs();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
}  // namespace emuload::testing
