#include <sched.h>

#include <cerrno>

#include "platform/scheduler_calls.h"

namespace emuload::platform {

Result<SchedulingPolicy> LinuxSchedulerCalls::Current() {
  // Thread 0 is the calling thread: another thread's scheduling is never touched.
  const int policy = ::sched_getscheduler(0);
  sched_param param{};
  if (policy < 0 || ::sched_getparam(0, &param) != 0) {
    return SystemFailure("cannot read the scheduling policy", errno);
  }
  return SchedulingPolicy{policy, param.sched_priority};
}

Status LinuxSchedulerCalls::Set(const SchedulingPolicy& policy) {
  sched_param param{};
  param.sched_priority = policy.Priority;
  if (::sched_setscheduler(0, policy.Policy, &param) != 0) {
    return SystemFailure("cannot set the scheduling policy", errno);
  }
  return {};
}

}  // namespace emuload::platform
