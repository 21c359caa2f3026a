#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

/// One pass's figures as a cell of the benchmark's table: the span against
/// the floor, the shortest hold, the CPU.
[[nodiscard]] std::string FiguresCell(const PassFigures& figures);

/// One way of waiting: its name, and a pass timed by it.
struct Way {
  const char* Name;
  std::function<PassFigures(unsigned bytes, const std::string& trace)> Run;
};

/// A pass of `bytes` by each of `ways` in turn, traced into `trace`: a cell
/// of the table each.
[[nodiscard]] std::vector<std::string> PassCells(const std::vector<Way>& ways, unsigned bytes,
                                                 const std::string& trace);

/// The table's heading: the pass of `bytes` that each cell times, and what
/// a cell's columns are.
void PrintPassHeading(unsigned bytes);

/// What the benchmark's command line asks: `--bytes N` (1 to 8192, 1024
/// without it) and `--quiet-only`.
struct BenchArguments {
  unsigned Bytes = 1024;
  bool Loaded = true;
};
/// The arguments, or nothing after saying on standard error what is wrong.
[[nodiscard]] std::optional<BenchArguments> ReadBenchArguments(int argc, char** argv);

}  // namespace emuload::bench
