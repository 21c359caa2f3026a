#include <sched.h>
#include <sys/resource.h>

#include "platform/realtime_scheduling.h"
#include "platform/scheduler_calls.h"
#include "thread_figures.h"

namespace emuload::bench {
namespace {

constexpr std::uint64_t kNsPerUs = 1'000;

}  // namespace

std::uint64_t ThreadCpuNs() {
  rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  const auto us = [](const timeval& tv) {
    return static_cast<std::uint64_t>(tv.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(tv.tv_usec);
  };
  return (us(usage.ru_utime) + us(usage.ru_stime)) * kNsPerUs;
}

bool ThreadRunsRealTime() { return ::sched_getscheduler(0) == SCHED_FIFO; }

bool ThreadHasShortSlice() {
  platform::LinuxSchedulerCalls kernel;
  const Result<std::uint64_t> slice = kernel.Slice();
  return slice && *slice == platform::RealtimeScheduling::kShortSliceNs;
}

}  // namespace emuload::bench
