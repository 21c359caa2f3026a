#pragma once

#include <cstdint>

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
/// real-time scheduling or a short time slice can be tested without asking
/// the kernel.
class SchedulerCalls {
 public:
  virtual ~SchedulerCalls() = default;
  /// The calling thread's policy and priority.
  virtual Result<SchedulingPolicy> Current() = 0;
  /// Gives the calling thread `policy`; the failure carries the error
  /// number (EPERM where the system does not grant it).
  virtual Status Set(const SchedulingPolicy& policy) = 0;
  /// The calling thread's time slice under the normal scheduler, in
  /// nanoseconds; 0 from a kernel without slices of its own choosing
  /// (before Linux 6.12), which never tells one.
  virtual Result<std::uint64_t> Slice() = 0;
  /// Asks for a time slice of `ns` for the calling thread, under its
  /// present normal policy and nice value; 0 gives it back the kernel's
  /// default. A kernel without such slices may take the call and ignore it.
  virtual Status SetSlice(std::uint64_t ns) = 0;
};

/// The kernel's own calls (sched_getscheduler, sched_setscheduler,
/// sched_getattr, sched_setattr), for the calling thread alone.
class LinuxSchedulerCalls final : public SchedulerCalls {
 public:
  Result<SchedulingPolicy> Current() override;
  Status Set(const SchedulingPolicy& policy) override;
  Result<std::uint64_t> Slice() override;
  Status SetSlice(std::uint64_t ns) override;
};

}  // namespace emuload::platform
