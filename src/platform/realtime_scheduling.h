#pragma once

#include <cstdint>

#include "platform/scheduler_calls.h"

namespace emuload::platform {

/// Real-time scheduling (SCHED_FIFO at the lowest real-time priority) for
/// the calling thread while timed waits run, where the system grants it:
/// to root, to a holder of CAP_SYS_NICE, or under an RLIMIT_RTPRIO of at
/// least 1. A wake-up from a real-time sleep is not kept waiting behind the
/// machine's other work. Where it is refused, a thread under the normal
/// policy asks instead for the shortest time slice the normal scheduler
/// gives (kernels with slices of a task's own choosing, Linux 6.12 and
/// later, let any user have it): a wake-up then takes the core sooner from
/// a task that has run its slice. Each refusal is remembered, so the
/// system is asked only once, and nothing is said. A thread that already
/// runs real-time (started under `chrt`), or under another normal policy
/// (batch, idle), is left exactly as it is.
class RealtimeScheduling {
 public:
  /// The slice asked for where real-time scheduling is refused: the
  /// shortest the kernel gives.
  static constexpr std::uint64_t kShortSliceNs = 100'000;

  explicit RealtimeScheduling(SchedulerCalls& calls) : calls_(calls) {}
  RealtimeScheduling(const RealtimeScheduling&) = delete;
  RealtimeScheduling& operator=(const RealtimeScheduling&) = delete;
  ~RealtimeScheduling();

  /// Enters a timed stretch; the outermost of nested calls asks for
  /// real-time scheduling, or else the short slice.
  void Acquire();
  /// Leaves it; the outermost gives the thread back the policy or the
  /// slice it had.
  void Release();
  /// Whether the present stretch runs real-time, by this or by the
  /// thread's start.
  [[nodiscard]] bool RealTime() const { return real_time_; }
  /// Whether the present stretch runs with the short slice.
  [[nodiscard]] bool ShortSlice() const { return sliced_; }
  /// Whether a stretch is under way.
  [[nodiscard]] bool InStretch() const { return depth_ > 0; }

 private:
  void AskRealTime();
  void AskShortSlice();
  /// Gives back what the outermost `Acquire` raised.
  void GiveBack();

  SchedulerCalls& calls_;
  unsigned depth_ = 0;
  bool real_time_ = false;
  /// Raised by `Acquire`, so `Release` has something to give back.
  bool raised_ = false;
  bool refused_ = false;
  SchedulingPolicy before_{};
  bool sliced_ = false;
  /// Refused, ignored by the kernel, or not for this thread's policy.
  bool slice_refused_ = false;
};

}  // namespace emuload::platform
