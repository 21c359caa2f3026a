#include "platform/realtime_scheduling.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cerrno>
#include <vector>

#include "platform/monotonic_clock.h"
#include "platform/timed_pass.h"

namespace emuload::testing {
namespace {

using platform::SchedulingPolicy;

const SchedulingPolicy kNormal{SCHED_OTHER, 0};
const SchedulingPolicy kFifoLowest{SCHED_FIFO, 1};

/// The kernel's scheduler calls as a test wants them: the thread's policy,
/// whether a change is granted, and every change asked for.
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
  SchedulingPolicy Thread = kNormal;
  bool Granted = true;
  int ReadError = 0;
  int Reads = 0;
  std::vector<SchedulingPolicy> Asked;
};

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
  scheduling.Release();
  EXPECT_TRUE(calls.Asked.empty());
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
