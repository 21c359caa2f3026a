#include <windows.h>

#include "thread_figures.h"

namespace emuload::bench {
namespace {

/// GetThreadTimes counts in 100 ns.
constexpr std::uint64_t kNsPerTick = 100;

std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

std::uint64_t ThreadCpuNs() {
  FILETIME created{};
  FILETIME ended{};
  FILETIME kernel{};
  FILETIME user{};
  ::GetThreadTimes(::GetCurrentThread(), &created, &ended, &kernel, &user);
  return (Ticks(kernel) + Ticks(user)) * kNsPerTick;
}

bool ThreadRunsRealTime() { return ::GetThreadPriority(::GetCurrentThread()) == THREAD_PRIORITY_TIME_CRITICAL; }

bool ThreadHasShortSlice() { return false; }

}  // namespace emuload::bench
