#pragma once

#include "platform/scheduler_calls.h"

namespace emuload::platform {

/// The calling thread's scheduling on Windows, in the terms of
/// `SchedulerCalls`: real-time scheduling is the thread's highest priority
/// within its process's class (THREAD_PRIORITY_TIME_CRITICAL), the normal
/// policy any lower priority, given back as it was after the pass. Windows
/// has no time slice of a thread's choosing: the slice reads 0 and asking
/// for one is refused.
class WindowsSchedulerCalls final : public SchedulerCalls {
 public:
  Result<SchedulingPolicy> Current() override;
  Status Set(const SchedulingPolicy& policy) override;
  Result<std::uint64_t> Slice() override { return std::uint64_t{0}; }
  Status SetSlice(std::uint64_t ns) override;
};

}  // namespace emuload::platform
