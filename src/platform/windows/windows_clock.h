#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "platform/realtime_scheduling.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_scheduler_calls.h"

namespace emuload::platform {

/// How long before a wait's deadline the timer's sleep ends on Windows,
/// the rest spent polling the clock: just above the latest wake-up of the
/// last ones seen. Windows' timers wake up late by up to a millisecond or
/// more, so the margin reaches much further than Linux's; where it is as
/// long as the wait, the whole wait is polled. It starts at its most, so
/// nothing is slept until waits long enough to sleep have shown how late
/// the timer wakes. It never makes a wait short: the poll runs to the end.
class WakeMargin {
 public:
  static constexpr std::size_t kWindow = 32;
  static constexpr std::uint64_t kHeadroomNs = 50'000;
  static constexpr std::uint64_t kMostNs = 2'000'000;

  WakeMargin() { seen_.fill(kMostNs); }
  [[nodiscard]] std::uint64_t Ns() const;
  /// One sleep's wake-up came `late_ns` after the time it was asked for.
  void Observe(std::uint64_t late_ns);

 private:
  std::array<std::uint64_t, kWindow> seen_{};
  std::size_t next_ = 0;
};

/// QueryPerformanceCounter. A wait sleeps on a high-resolution waitable
/// timer (a plain one where Windows has none) to a little short of its end
/// and polls the counter for the rest, yielding the core while more than a
/// short stretch is left, so a 1 ms wait lasts 1 ms. Through a timed pass
/// (and each wait outside one) the system's timer runs at 1 ms
/// (timeBeginPeriod) and the thread at a raised priority
/// (`RealtimeScheduling` over `WindowsSchedulerCalls`), both given back
/// after.
class WindowsClock final : public Clock {
 public:
  WindowsClock();
  /// Scheduling through `calls`, which must outlive the clock.
  explicit WindowsClock(SchedulerCalls& calls);
  WindowsClock(const WindowsClock&) = delete;
  WindowsClock& operator=(const WindowsClock&) = delete;
  ~WindowsClock() override;

  std::uint64_t NowNs() override;
  void WaitMs(std::uint16_t ms) override;
  void BeginTimedPass() override;
  void EndTimedPass() override;
  bool TimedPassMayStretch() const override { return scheduling_.InStretch() && !scheduling_.RealTime(); }

  /// Whether the present timed pass runs at the raised priority.
  [[nodiscard]] bool RealTime() const { return scheduling_.RealTime(); }
  /// Whether the system's timer runs at 1 ms now.
  [[nodiscard]] bool FineTimer() const { return fine_timer_; }

 private:
  /// Sleeps until `wake` on the clock's own time line.
  void SleepUntil(std::uint64_t wake);

  WindowsSchedulerCalls system_calls_;
  RealtimeScheduling scheduling_;
  WakeMargin margin_;
  OwnedHandle timer_;
  unsigned depth_ = 0;
  bool fine_timer_ = false;
};

}  // namespace emuload::platform
