#include "platform/realtime_scheduling.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/monotonic_clock.h"
#include "platform/scheduling_notice.h"
#include "platform/timed_pass.h"

namespace emuload::testing {
namespace {

using platform::SchedulingPolicy;

const SchedulingPolicy kNormal{SCHED_OTHER, 0};
const SchedulingPolicy kFifoLowest{SCHED_FIFO, 1};

/// What the kernel does with a request for a time slice.
enum class SliceKernel {
  Gives,    ///< slices of a task's own choosing (Linux 6.12 and later)
  Ignores,  ///< takes the call and goes on as before (older kernels)
  Clamps,   ///< gives a longer slice than asked
  Refuses,  ///< EPERM
};

/// The kernel's default slice, as a kernel with slices of its own choosing tells it.
constexpr std::uint64_t kDefaultSliceNs = 2'800'000;
constexpr std::uint64_t kShort = platform::RealtimeScheduling::kShortSliceNs;

/// The kernel's scheduler calls as a test wants them: the thread's policy
/// and slice, whether a change is granted, and every change asked for.
class FakeSchedulerCalls final : public platform::SchedulerCalls {
 public:
  Result<SchedulingPolicy> Current() override {
    ++Reads;
    if (ReadError != 0) {
      return SystemFailure(ReadError);
    }
    return Thread;
  }
  Status Set(const SchedulingPolicy& policy) override {
    Asked.push_back(policy);
    if (policy.Policy != SCHED_OTHER && !Granted) {
      return SystemFailure(EPERM);
    }
    Thread = policy;
    return {};
  }
  Result<std::uint64_t> Slice() override {
    if (ReadError != 0) {
      return SystemFailure(ReadError);
    }
    if (Kernel == SliceKernel::Ignores) {
      return std::uint64_t{0};
    }
    return CustomSliceNs != 0 ? CustomSliceNs : kDefaultSliceNs;
  }
  Status SetSlice(std::uint64_t ns) override {
    SlicesAsked.push_back(ns);
    switch (Kernel) {
      case SliceKernel::Refuses:
        return SystemFailure(EPERM);
      case SliceKernel::Ignores:
        return {};
      case SliceKernel::Clamps:
        CustomSliceNs = ns == 0 ? 0 : std::max(ns, 2 * kShort);
        return {};
      case SliceKernel::Gives:
        CustomSliceNs = ns;
        return {};
    }
    return {};
  }
  SchedulingPolicy Thread = kNormal;
  bool Granted = true;
  int ReadError = 0;
  int Reads = 0;
  std::vector<SchedulingPolicy> Asked;
  SliceKernel Kernel = SliceKernel::Gives;
  /// 0 for the kernel's default.
  std::uint64_t CustomSliceNs = 0;
  std::vector<std::uint64_t> SlicesAsked;
};

TEST(RealtimeScheduling, TheRefusalNoticeGivesTheLimitsLineThatAllowsIt) {
  const std::string_view notice = platform::SchedulingRefusedNotice();
  EXPECT_NE(notice.find("slow pass may stretch on a busy machine"), std::string::npos) << notice;
  EXPECT_NE(notice.find("'USER - rtprio 1' to /etc/security/limits.d/emuload.conf"), std::string::npos) << notice;
}

TEST(RealtimeScheduling, WhereGrantedTheOutermostStretchRaisesAndGivesBackTheOldPolicy) {
  FakeSchedulerCalls calls;
  calls.Thread = {SCHED_BATCH, 0};
  platform::RealtimeScheduling scheduling(calls);
  scheduling.Acquire();
  EXPECT_TRUE(scheduling.RealTime());
  EXPECT_EQ(calls.Thread, kFifoLowest);
  scheduling.Acquire();  // a wait inside the pass
  scheduling.Release();
  EXPECT_EQ(calls.Thread, kFifoLowest) << "an inner stretch leaves it raised";
  EXPECT_EQ(calls.Asked.size(), 1U) << "nested stretches ask nothing";
  scheduling.Release();
  EXPECT_FALSE(scheduling.RealTime());
  EXPECT_EQ(calls.Thread, (SchedulingPolicy{SCHED_BATCH, 0})) << "the policy it had, not a default";
  // The next stretch asks again.
  scheduling.Acquire();
  EXPECT_EQ(calls.Thread, kFifoLowest);
  scheduling.Release();
  EXPECT_EQ(calls.Asked, (std::vector<SchedulingPolicy>{kFifoLowest, {SCHED_BATCH, 0}, kFifoLowest, {SCHED_BATCH, 0}}));
  EXPECT_TRUE(calls.SlicesAsked.empty()) << "real-time stays the way where it is granted";
}

struct RefusalCase {
  const char* Name;
  bool Granted;
  int ReadError;
};

class RealtimeRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(RealtimeRefusal, FallsBackQuietlyAndAsksOnlyOnce) {
  FakeSchedulerCalls calls;
  calls.Granted = GetParam().Granted;
  calls.ReadError = GetParam().ReadError;
  platform::RealtimeScheduling scheduling(calls);
  for (int stretch = 0; stretch < 3; ++stretch) {
    scheduling.Acquire();
    EXPECT_FALSE(scheduling.RealTime());
    scheduling.Release();
  }
  EXPECT_EQ(calls.Thread, kNormal);
  EXPECT_EQ(calls.Reads, 1);
  EXPECT_LE(calls.Asked.size(), 1U) << "no second request, and nothing to give back";
  for (const SchedulingPolicy& asked : calls.Asked) {
    EXPECT_EQ(asked, kFifoLowest);
  }
  EXPECT_EQ(calls.CustomSliceNs, 0U) << "no slice kept after the stretches";
}

INSTANTIATE_TEST_SUITE_P(Cases, RealtimeRefusal,
                         ::testing::Values(RefusalCase{"Refused", false, 0}, RefusalCase{"Unreadable", true, ESRCH}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RealtimeScheduling, AThreadStartedRealTimeIsLeftAsItIs) {
  FakeSchedulerCalls calls;
  calls.Thread = {SCHED_RR, 20};  // chrt -r 20
  platform::RealtimeScheduling scheduling(calls);
  scheduling.Acquire();
  EXPECT_TRUE(scheduling.RealTime());
  EXPECT_FALSE(scheduling.ShortSlice());
  scheduling.Release();
  EXPECT_TRUE(calls.Asked.empty());
  EXPECT_TRUE(calls.SlicesAsked.empty());
  EXPECT_EQ(calls.Thread, (SchedulingPolicy{SCHED_RR, 20}));
}

TEST(RealtimeScheduling, AReleaseWithoutAcquireDoesNothingAndAnEndedClockGivesItBack) {
  FakeSchedulerCalls calls;
  {
    platform::RealtimeScheduling scheduling(calls);
    scheduling.Release();
    EXPECT_TRUE(calls.Asked.empty());
    scheduling.Acquire();  // never released: a run that ends inside its pass
  }
  EXPECT_EQ(calls.Thread, kNormal);
}

TEST(ShortSlice, WhereRealTimeIsRefusedEachPassAsksForItAndGivesItBack) {
  FakeSchedulerCalls calls;
  calls.Granted = false;
  platform::RealtimeScheduling scheduling(calls);
  for (int pass = 0; pass < 2; ++pass) {
    scheduling.Acquire();
    EXPECT_FALSE(scheduling.RealTime());
    EXPECT_TRUE(scheduling.ShortSlice());
    EXPECT_EQ(calls.CustomSliceNs, kShort);
    scheduling.Acquire();  // a hold inside the pass
    scheduling.Release();
    EXPECT_EQ(calls.CustomSliceNs, kShort) << "an inner stretch leaves it short";
    scheduling.Release();
    EXPECT_FALSE(scheduling.ShortSlice());
    EXPECT_EQ(calls.CustomSliceNs, 0U) << "the kernel's default again";
  }
  EXPECT_EQ(calls.SlicesAsked, (std::vector<std::uint64_t>{kShort, 0, kShort, 0}));
  EXPECT_EQ(calls.Asked, std::vector<SchedulingPolicy>{kFifoLowest}) << "real-time is asked once, as before";
  EXPECT_EQ(calls.Thread, kNormal);
}

struct SliceCase {
  const char* Name;
  SliceKernel Kernel;
  SchedulingPolicy Thread;
  std::vector<std::uint64_t> Asked;
};

class ShortSliceNotGiven : public ::testing::TestWithParam<SliceCase> {};

TEST_P(ShortSliceNotGiven, IsAskedAtMostOnceAndLeavesTheKernelsDefault) {
  FakeSchedulerCalls calls;
  calls.Granted = false;
  calls.Kernel = GetParam().Kernel;
  calls.Thread = GetParam().Thread;
  platform::RealtimeScheduling scheduling(calls);
  for (int pass = 0; pass < 3; ++pass) {
    scheduling.Acquire();
    EXPECT_FALSE(scheduling.RealTime());
    EXPECT_FALSE(scheduling.ShortSlice());
    scheduling.Release();
  }
  EXPECT_EQ(calls.SlicesAsked, GetParam().Asked);
  EXPECT_EQ(calls.CustomSliceNs, 0U);
  EXPECT_EQ(calls.Thread, GetParam().Thread);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShortSliceNotGiven,
    ::testing::Values(SliceCase{"OlderKernelIgnoresIt", SliceKernel::Ignores, kNormal, {kShort, 0}},
                      SliceCase{"RefusedIsNotAskedAgain", SliceKernel::Refuses, kNormal, {kShort}},
                      SliceCase{"ALongerSliceIsGivenBackAtOnce", SliceKernel::Clamps, kNormal, {kShort, 0}},
                      SliceCase{"ABatchThreadIsLeftAsItIs", SliceKernel::Gives, {SCHED_BATCH, 0}, {}},
                      SliceCase{"AnIdleThreadIsLeftAsItIs", SliceKernel::Gives, {SCHED_IDLE, 0}, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ShortSlice, AnEndedClockGivesItBack) {
  FakeSchedulerCalls calls;
  calls.Granted = false;
  {
    platform::MonotonicClock clock(calls);
    clock.BeginTimedPass();  // never ended: a run that ends inside its pass
    EXPECT_TRUE(clock.ShortSlice());
  }
  EXPECT_EQ(calls.CustomSliceNs, 0U);
}

TEST(MonotonicClock, ATimedPassMayStretchOnlyWithoutRealTime) {
  for (const bool granted : {true, false}) {
    FakeSchedulerCalls calls;
    calls.Granted = granted;
    platform::MonotonicClock clock(calls);
    EXPECT_FALSE(clock.TimedPassMayStretch()) << "no pass under way";
    {
      const platform::TimedPass pass(&clock);
      EXPECT_EQ(clock.TimedPassMayStretch(), !granted);
    }
    EXPECT_FALSE(clock.TimedPassMayStretch());
  }
}

TEST(MonotonicClock, ATimedPassHoldsRealTimeSchedulingUntilItEnds) {
  FakeSchedulerCalls calls;
  platform::MonotonicClock clock(calls);
  EXPECT_TRUE(calls.Asked.empty()) << "nothing is asked before a pass";
  {
    const platform::TimedPass pass(&clock);
    EXPECT_TRUE(clock.RealTime());
    EXPECT_EQ(calls.Thread, kFifoLowest);
  }
  EXPECT_FALSE(clock.RealTime());
  EXPECT_EQ(calls.Thread, kNormal);
}

}  // namespace
}  // namespace emuload::testing
