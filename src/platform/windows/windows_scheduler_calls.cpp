/*
 * Carries the calling thread's Windows priority into a scheduling policy and back: outside real
 * time the policy holds the Windows number itself, so what Current gives can go to Set unchanged.
 */
#include "platform/windows/windows_scheduler_calls.h"

#include <sched.h>
#include <windows.h>

#include <cerrno>

#include "platform/windows/wide_text.h"

namespace emuload::platform {

Result<SchedulingPolicy> WindowsSchedulerCalls::Current() {
  const int priority = ::GetThreadPriority(::GetCurrentThread());
  // The error value is far above THREAD_PRIORITY_TIME_CRITICAL, so it is tested first; otherwise a
  // failed read would pass for SCHED_FIFO.
  if (priority == THREAD_PRIORITY_ERROR_RETURN) {
    return LastFailure("cannot read the thread's priority");
  }
  if (priority >= THREAD_PRIORITY_TIME_CRITICAL) {
    return SchedulingPolicy{SCHED_FIFO, 1};
  }
  return SchedulingPolicy{SCHED_OTHER, priority};
}

Status WindowsSchedulerCalls::Set(const SchedulingPolicy& policy) {
  const bool real_time = policy.Policy == SCHED_FIFO || policy.Policy == SCHED_RR;
  const int priority = real_time ? THREAD_PRIORITY_TIME_CRITICAL : policy.Priority;
  if (::SetThreadPriority(::GetCurrentThread(), priority) == 0) {
    return LastFailure("cannot set the thread's priority");
  }
  return {};
}

Status WindowsSchedulerCalls::SetSlice(std::uint64_t /*ns*/) {
  return SystemFailure("no time slice of a thread's own on Windows", ENOSYS);
}

}  // namespace emuload::platform
