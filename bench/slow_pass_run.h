#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace emuload::bench {

/// What one slow pass measured, from its own trace.
struct PassFigures {
  std::uint64_t SpanNs = 0;   ///< first store write to last
  std::uint64_t FloorNs = 0;  ///< 7 holds of 1 ms per byte
  std::uint64_t ShortestHoldNs = 0;
  double CpuPercent = 0;    ///< of one core, over the span
  bool RealTime = false;    ///< the thread ran real-time (Windows: its highest priority) during the pass
  bool ShortSlice = false;  ///< it ran with the normal scheduler's short time slice
};

/// A slow pass of `bytes` stores (from address 8191 down) as the program
/// makes one: the link in slow mode over the simulated board, traced into
/// `trace_path`, the holds and the trace's times on `clock`, the settling
/// wait and the stores inside one timed pass.
PassFigures RunSlowPass(platform::Clock& clock, unsigned bytes, const std::string& trace_path);

}  // namespace emuload::bench
