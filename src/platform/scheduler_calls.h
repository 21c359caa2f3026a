#pragma once

#include "base/result.h"

namespace emuload::platform {

/// A thread's scheduling as the kernel's scheduler calls take it: the
/// policy (SCHED_OTHER, SCHED_FIFO, ...) and its static priority.
struct SchedulingPolicy {
  int Policy = 0;
  int Priority = 0;
  bool operator==(const SchedulingPolicy&) const = default;
};

/// The calls that read and change the calling thread's scheduling. An
/// interface so that what is done when the system grants or refuses
/// real-time scheduling can be tested without asking the kernel.
class SchedulerCalls {
 public:
  virtual ~SchedulerCalls() = default;
  /// The calling thread's policy and priority.
  virtual Result<SchedulingPolicy> Current() = 0;
  /// Gives the calling thread `policy`; the failure carries the error
  /// number (EPERM where the system does not grant it).
  virtual Status Set(const SchedulingPolicy& policy) = 0;
};

/// The kernel's own calls (sched_getscheduler, sched_setscheduler), for
/// the calling thread alone.
class LinuxSchedulerCalls final : public SchedulerCalls {
 public:
  Result<SchedulingPolicy> Current() override;
  Status Set(const SchedulingPolicy& policy) override;
};

}  // namespace emuload::platform
