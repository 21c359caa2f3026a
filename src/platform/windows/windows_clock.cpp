#include "platform/windows/windows_clock.h"

#include <windows.h>
// After windows.h, which it needs.
#include <timeapi.h>

#include <algorithm>

#include "platform/timed_pass.h"

namespace emuload::platform {
namespace {

constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
/// A waitable timer counts in 100 ns.
constexpr std::uint64_t kNsPerTick = 100;
/// The system timer's period asked for during a pass.
constexpr UINT kTimerPeriodMs = 1;
/// While more than this is left, the poll gives the core to another ready
/// thread between its looks; the last stretch is polled without a pause.
constexpr std::uint64_t kYieldWhileMoreThanNs = 100'000;

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

std::uint64_t CounterFrequency() {
  static const std::uint64_t frequency = [] {
    LARGE_INTEGER value{};
    ::QueryPerformanceFrequency(&value);
    return static_cast<std::uint64_t>(value.QuadPart);
  }();
  return frequency;
}

/// A high-resolution timer (Windows 10 1803 and later), else a plain one.
HANDLE MakeTimer() {
  HANDLE timer = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
  if (timer == nullptr) {
    timer = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  return timer;
}

}  // namespace

std::uint64_t MonotonicNowNs() {
  LARGE_INTEGER counter{};
  ::QueryPerformanceCounter(&counter);
  const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
  const std::uint64_t frequency = CounterFrequency();
  return ticks / frequency * kNsPerSecond + ticks % frequency * kNsPerSecond / frequency;
}

std::uint64_t WakeMargin::Ns() const {
  const std::uint64_t latest = *std::max_element(seen_.begin(), seen_.end());
  return std::min(latest + kHeadroomNs, kMostNs);
}

void WakeMargin::Observe(std::uint64_t late_ns) {
  seen_[next_] = late_ns;
  next_ = (next_ + 1) % kWindow;
}

WindowsClock::WindowsClock() : WindowsClock(system_calls_) {}

WindowsClock::WindowsClock(SchedulerCalls& calls) : scheduling_(calls), timer_(MakeTimer()) {}

WindowsClock::~WindowsClock() {
  while (depth_ > 0) {
    EndTimedPass();
  }
}

std::uint64_t WindowsClock::NowNs() { return MonotonicNowNs(); }

void WindowsClock::BeginTimedPass() {
  if (depth_++ == 0) {
    fine_timer_ = ::timeBeginPeriod(kTimerPeriodMs) == TIMERR_NOERROR;
  }
  scheduling_.Acquire();
}

void WindowsClock::EndTimedPass() {
  if (depth_ == 0) {
    return;
  }
  scheduling_.Release();
  if (--depth_ == 0 && fine_timer_) {
    ::timeEndPeriod(kTimerPeriodMs);
    fine_timer_ = false;
  }
}

void WindowsClock::SleepUntil(std::uint64_t wake) {
  const std::uint64_t now = NowNs();
  if (wake <= now) {
    return;
  }
  const std::uint64_t ticks = (wake - now + kNsPerTick - 1) / kNsPerTick;
  LARGE_INTEGER due{};
  due.QuadPart = -static_cast<LONGLONG>(ticks);  // negative: relative to now
  if (timer_.Valid() && ::SetWaitableTimer(timer_.Get(), &due, 0, nullptr, nullptr, FALSE) != 0) {
    ::WaitForSingleObject(timer_.Get(), INFINITE);
    return;
  }
  ::Sleep(static_cast<DWORD>((wake - now) / kNsPerMs));
}

void WindowsClock::WaitMs(std::uint16_t ms) {
  const std::uint64_t deadline = NowNs() + ms * kNsPerMs;
  // Inside a timed pass this only nests; a wait outside one is a pass of its own.
  const TimedPass own_pass(this);
  const std::uint64_t margin = margin_.Ns();
  if (const std::uint64_t now = NowNs(); deadline > now + margin) {
    const std::uint64_t wake = deadline - margin;
    SleepUntil(wake);
    const std::uint64_t woke = NowNs();
    margin_.Observe(woke > wake ? woke - wake : 0);
  }
  for (std::uint64_t now = NowNs(); now < deadline; now = NowNs()) {
    if (deadline - now > kYieldWhileMoreThanNs) {
      ::SwitchToThread();
    } else {
      YieldProcessor();
    }
  }
}

}  // namespace emuload::platform
