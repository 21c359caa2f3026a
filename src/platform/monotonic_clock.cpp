#include "platform/monotonic_clock.h"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

#include "platform/timed_pass.h"

namespace emuload::platform {
namespace {

constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
/// Timer slack asked of the kernel for the sleeping part (1 ns, the least).
constexpr unsigned long kTimerSlackNs = 1;

timespec ToTimespec(std::uint64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  return ts;
}

}  // namespace

std::uint64_t MonotonicNowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<std::uint64_t>(ts.tv_nsec);
}

MonotonicClock::MonotonicClock() : MonotonicClock(kernel_calls_) {}

MonotonicClock::MonotonicClock(SchedulerCalls& calls) : scheduling_(calls) {
  ::prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0);
}

std::uint64_t MonotonicClock::NowNs() { return MonotonicNowNs(); }

void MonotonicClock::WaitMs(std::uint16_t ms) {
  // The wait counts from here: asking for real-time scheduling is part of it.
  const std::uint64_t deadline = NowNs() + ms * kNsPerMs;
  // Inside a timed pass this only nests; a wait outside one is a pass of its own.
  const TimedPass own_pass(this);
  const std::uint64_t margin = margin_.Ns(RealTime() ? SpinMargin::kRealTime : SpinMargin::kNormal);
  if (const std::uint64_t now = NowNs(); deadline > now + margin) {
    // A signal only interrupts the sleep; the wait still runs to its end.
    const std::uint64_t wake = deadline - margin;
    const timespec at = ToTimespec(wake);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
    // Every wake-up feeds the margin, real-time or not: a late one that the
    // margin cannot cover costs the same either way, and the bounds keep it
    // within what a spin is worth.
    const std::uint64_t woke = NowNs();
    margin_.Observe(woke > wake ? woke - wake : 0);
  }
  while (NowNs() < deadline) {
  }
}

}  // namespace emuload::platform
