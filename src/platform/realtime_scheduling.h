#pragma once

#include "platform/scheduler_calls.h"

namespace emuload::platform {

/// Real-time scheduling (SCHED_FIFO at the lowest real-time priority) for
/// the calling thread while timed waits run, where the system grants it:
/// to root, to a holder of CAP_SYS_NICE, or under an RLIMIT_RTPRIO of at
/// least 1. A wake-up from a real-time sleep is not kept waiting behind the
/// machine's other work. Where it is refused, the waits run as they are,
/// and nothing is said: a refusal is remembered, so the system is asked
/// only once. A thread that already runs real-time (started under `chrt`)
/// is left exactly as it is.
class RealtimeScheduling {
 public:
  explicit RealtimeScheduling(SchedulerCalls& calls) : calls_(calls) {}
  RealtimeScheduling(const RealtimeScheduling&) = delete;
  RealtimeScheduling& operator=(const RealtimeScheduling&) = delete;
  ~RealtimeScheduling();

  /// Enters a timed stretch; the outermost of nested calls asks for
  /// real-time scheduling.
  void Acquire();
  /// Leaves it; the outermost gives the thread back the policy it had.
  void Release();
  /// Whether the present stretch runs real-time, by this or by the
  /// thread's start.
  [[nodiscard]] bool RealTime() const { return real_time_; }

 private:
  SchedulerCalls& calls_;
  unsigned depth_ = 0;
  bool real_time_ = false;
  /// Raised by `Acquire`, so `Release` has something to give back.
  bool raised_ = false;
  bool refused_ = false;
  SchedulingPolicy before_{};
};

}  // namespace emuload::platform
