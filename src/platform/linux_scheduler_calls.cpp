#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/scheduler_calls.h"

namespace emuload::platform {
namespace {

/// The kernel's `struct sched_attr` in its first form (48 bytes), which
/// every kernel with sched_setattr takes. Declared here: older C libraries
/// have neither the type nor the calls, newer ones declare the type in
/// <sched.h> where the kernel's header would clash with it.
struct KernelSchedAttr {
  std::uint32_t Size;
  std::uint32_t Policy;
  std::uint64_t Flags;
  std::int32_t Nice;
  std::uint32_t Priority;
  std::uint64_t Runtime;
  std::uint64_t Deadline;
  std::uint64_t Period;
};
static_assert(sizeof(KernelSchedAttr) == 48);

/// SCHED_FLAG_RESET_ON_FORK, the one flag a normal thread's attributes carry.
constexpr std::uint64_t kResetOnFork = 0x01;

Result<KernelSchedAttr> ReadAttr() {
  KernelSchedAttr attr{};
  if (::syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0) {
    return SystemFailure("cannot read the scheduling attributes", errno);
  }
  return attr;
}

}  // namespace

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

Result<std::uint64_t> LinuxSchedulerCalls::Slice() {
  const Result<KernelSchedAttr> attr = ReadAttr();
  if (!attr) {
    return attr.Error();
  }
  return attr->Runtime;
}

Status LinuxSchedulerCalls::SetSlice(std::uint64_t ns) {
  Result<KernelSchedAttr> attr = ReadAttr();
  if (!attr) {
    return attr.Error();
  }
  // The policy and nice value as they are; the flags as read (reset on
  // fork), never "keep the parameters", which would keep the old slice too.
  attr->Size = sizeof(KernelSchedAttr);
  attr->Flags &= kResetOnFork;
  attr->Runtime = ns;
  attr->Deadline = 0;
  attr->Period = 0;
  if (::syscall(SYS_sched_setattr, 0, &*attr, 0) != 0) {
    return SystemFailure("cannot set the time slice", errno);
  }
  return {};
}

}  // namespace emuload::platform
