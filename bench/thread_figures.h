#pragma once

#include <cstdint>

namespace emuload::bench {

/// The CPU time that the calling thread has used, in nanoseconds.
[[nodiscard]] std::uint64_t ThreadCpuNs();
/// Whether the calling thread runs with the scheduling the clock asks for a
/// timed pass: real-time on Linux (SCHED_FIFO), the highest priority of its
/// class on Windows.
[[nodiscard]] bool ThreadRunsRealTime();
/// Whether it runs with the normal scheduler's short time slice (Linux 6.12
/// and later; never on Windows).
[[nodiscard]] bool ThreadHasShortSlice();

}  // namespace emuload::bench
