#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/realtime_scheduling.h"
#include "platform/scheduler_calls.h"
#include "platform/spin_margin.h"

namespace emuload::platform {

/// CLOCK_MONOTONIC. A wait sleeps to an absolute deadline a little short of
/// its end, with the kernel's least timer slack, and polls the clock for the
/// rest, so a 1 ms wait lasts 1 ms and not 1 ms plus the slack or a late
/// wake-up. Waits run with real-time scheduling where the system grants it
/// (`RealtimeScheduling`): all through a timed pass, and each wait outside
/// one for its own length; where it is refused, with the normal
/// scheduler's short time slice where the kernel offers one. The polled
/// margin follows the wake-ups seen (`SpinMargin`), with or without
/// real-time scheduling.
class MonotonicClock final : public Clock {
 public:
  /// Scheduling through the kernel's own calls.
  MonotonicClock();
  /// Scheduling through `calls`, which must outlive the clock.
  explicit MonotonicClock(SchedulerCalls& calls);

  std::uint64_t NowNs() override;
  void WaitMs(std::uint16_t ms) override;
  void BeginTimedPass() override { scheduling_.Acquire(); }
  void EndTimedPass() override { scheduling_.Release(); }

  /// Whether the waits of the present timed pass run real-time.
  [[nodiscard]] bool RealTime() const { return scheduling_.RealTime(); }
  /// Whether they run with the normal scheduler's short time slice.
  [[nodiscard]] bool ShortSlice() const { return scheduling_.ShortSlice(); }
  bool TimedPassMayStretch() const override { return scheduling_.InStretch() && !scheduling_.RealTime(); }

 private:
  LinuxSchedulerCalls kernel_calls_;
  RealtimeScheduling scheduling_;
  SpinMargin margin_;
};

}  // namespace emuload::platform
