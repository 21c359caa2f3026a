#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

#include "platform/clock.h"

namespace emuload::platform {
namespace {

constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
/// The last part of every wait is spent polling the clock instead of
/// sleeping: the wake-up of a sleep is late by up to some tens of microseconds.
constexpr std::uint64_t kSpinNs = 80'000;
/// Timer slack asked of the kernel for the sleeping part (1 ns, the least).
constexpr unsigned long kTimerSlackNs = 1;

timespec ToTimespec(std::uint64_t ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / kNsPerSecond);
  ts.tv_nsec = static_cast<long>(ns % kNsPerSecond);
  return ts;
}

}  // namespace

MonotonicClock::MonotonicClock() { ::prctl(PR_SET_TIMERSLACK, kTimerSlackNs, 0, 0, 0); }

std::uint64_t MonotonicNowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * kNsPerSecond + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t MonotonicClock::NowNs() { return MonotonicNowNs(); }

void MonotonicClock::WaitMs(std::uint16_t ms) {
  const std::uint64_t deadline = NowNs() + ms * kNsPerMs;
  if (ms * kNsPerMs > kSpinNs) {
    // A signal only interrupts the sleep; the wait still runs to its end.
    const timespec wake = ToTimespec(deadline - kSpinNs);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
  }
  while (NowNs() < deadline) {
  }
}

}  // namespace emuload::platform
