// How long a 1 ms wait really lasts on Windows: Sleep(1), a high-resolution
// waitable timer alone, and the program's own wait (the timer to short of
// the end, then the counter polled), alone and inside a timed pass as the
// holds of a slow pass are. Prints the mean, the shortest and the longest
// of each, the span of a pass of holds against its floor, and the CPU the
// waiting thread used (of one core).
#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "platform/timed_pass.h"
#include "platform/windows/windows_clock.h"
#include "thread_figures.h"

namespace {

constexpr int kWaits = 2000;
constexpr std::uint64_t kOneMs = 1'000'000;
constexpr std::uint64_t kNsPerTick = 100;

using emuload::bench::ThreadCpuNs;
using emuload::platform::MonotonicNowNs;

void Measure(const char* name, const std::function<void()>& wait) {
  std::uint64_t worst = 0;
  std::uint64_t least = UINT64_MAX;
  const std::uint64_t cpu_start = ThreadCpuNs();
  const std::uint64_t span_start = MonotonicNowNs();
  for (int i = 0; i < kWaits; ++i) {
    const std::uint64_t start = MonotonicNowNs();
    wait();
    const std::uint64_t took = MonotonicNowNs() - start;
    worst = std::max(worst, took);
    least = std::min(least, took);
  }
  const std::uint64_t span = MonotonicNowNs() - span_start;
  const std::uint64_t floor = kWaits * kOneMs;
  const double cpu = static_cast<double>(ThreadCpuNs() - cpu_start) * 100.0 / static_cast<double>(span);
  std::printf("%-36s span/floor %.4f  (+%6.3f %%)  shortest %7.1f us  longest %8.1f us  CPU %5.1f %%\n", name,
              static_cast<double>(span) / static_cast<double>(floor),
              (static_cast<double>(span) - static_cast<double>(floor)) * 100.0 / static_cast<double>(floor),
              static_cast<double>(least) / 1000.0, static_cast<double>(worst) / 1000.0, cpu);
}

}  // namespace

int main() {
  std::printf("%d waits of 1 ms each\n", kWaits);
  ::timeBeginPeriod(1);
  Measure("Sleep(1), timer at 1 ms", [] { ::Sleep(1); });
  const HANDLE timer = ::CreateWaitableTimerExW(nullptr, nullptr, 0x00000002, TIMER_ALL_ACCESS);
  std::printf("high-resolution waitable timer: %s\n", timer != nullptr ? "yes" : "no (a plain one)");
  const HANDLE any_timer = timer != nullptr ? timer : ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  Measure("waitable timer alone", [&] {
    LARGE_INTEGER due{};
    due.QuadPart = -static_cast<LONGLONG>(kOneMs / kNsPerTick);
    ::SetWaitableTimer(any_timer, &due, 0, nullptr, nullptr, FALSE);
    ::WaitForSingleObject(any_timer, INFINITE);
  });
  ::timeEndPeriod(1);
  emuload::platform::WindowsClock clock;
  Measure("emuload's WaitMs alone", [&] { clock.WaitMs(1); });
  {
    const emuload::platform::TimedPass pass(&clock);
    std::printf("timed pass: raised priority %s, 1 ms timer %s\n", clock.RealTime() ? "yes" : "no",
                clock.FineTimer() ? "yes" : "no");
    Measure("emuload's WaitMs in a timed pass", [&] { clock.WaitMs(1); });
  }
  return 0;
}
