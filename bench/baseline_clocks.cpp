#include "baseline_clocks.h"

#include <sys/prctl.h>

#include <ctime>

namespace emuload::bench {
namespace {
constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr long kNsPerMsLong = 1'000'000;
}  // namespace

PlainSleepClock::PlainSleepClock(unsigned long default_slack_ns) {
  ::prctl(PR_SET_TIMERSLACK, default_slack_ns, 0, 0, 0);
}

std::uint64_t PlainSleepClock::NowNs() { return platform::MonotonicNowNs(); }

void PlainSleepClock::WaitMs(std::uint16_t ms) {
  const timespec length{ms / 1000, (ms % 1000) * kNsPerMsLong};
  ::nanosleep(&length, nullptr);
}

std::uint64_t BusyWaitClock::NowNs() { return platform::MonotonicNowNs(); }

void BusyWaitClock::WaitMs(std::uint16_t ms) {
  const std::uint64_t deadline = NowNs() + ms * kNsPerMs;
  while (NowNs() < deadline) {
  }
}

}  // namespace emuload::bench
