// How long a 1 ms wait really lasts: a plain relative sleep with the
// kernel's default timer slack, an absolute deadline with the slack set to
// 1 ns, and the program's own wait (absolute deadline, least slack, a short
// spin at the end, real-time scheduling where it is granted): alone, as a
// mandated wait is, and inside a timed pass, as the holds of a slow pass are.
// Prints the mean, the shortest and the longest of each.
#include <sys/prctl.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

#include "platform/monotonic_clock.h"
#include "platform/timed_pass.h"

namespace {

constexpr int kWaits = 2000;
constexpr std::uint64_t kOneMs = 1'000'000;

using emuload::platform::MonotonicNowNs;

void Measure(const char* name, const std::function<void()>& wait) {
  std::uint64_t total = 0;
  std::uint64_t worst = 0;
  std::uint64_t least = UINT64_MAX;
  for (int i = 0; i < kWaits; ++i) {
    const std::uint64_t start = MonotonicNowNs();
    wait();
    const std::uint64_t took = MonotonicNowNs() - start;
    total += took;
    worst = std::max(worst, took);
    least = std::min(least, took);
  }
  const double mean = static_cast<double>(total) / kWaits;
  std::printf("%-44s mean %8.1f us  (+%5.2f %%)  shortest %7.1f us  longest %7.1f us\n", name, mean / 1000.0,
              (mean - kOneMs) * 100.0 / kOneMs, static_cast<double>(least) / 1000.0,
              static_cast<double>(worst) / 1000.0);
}

}  // namespace

int main() {
  std::printf("%d waits of 1 ms each\n", kWaits);
  const auto default_slack = static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
  Measure("relative nanosleep, default slack", [] {
    const timespec ms{0, static_cast<long>(kOneMs)};
    nanosleep(&ms, nullptr);
  });
  prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  Measure("absolute deadline, 1 ns slack", [] {
    const std::uint64_t deadline = MonotonicNowNs() + kOneMs;
    const timespec at{static_cast<time_t>(deadline / 1'000'000'000ULL), static_cast<long>(deadline % 1'000'000'000ULL)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
  });
  prctl(PR_SET_TIMERSLACK, default_slack, 0, 0, 0);
  emuload::platform::MonotonicClock clock;  // sets its own slack
  Measure("emuload's WaitMs alone", [&] { clock.WaitMs(1); });
  {
    const emuload::platform::TimedPass pass(&clock);
    Measure("emuload's WaitMs in a timed pass", [&] { clock.WaitMs(1); });
  }
  std::printf("default timer slack: %lu ns\n", default_slack);
  return 0;
}
