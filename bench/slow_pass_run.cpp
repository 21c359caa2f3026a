#include "slow_pass_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "board/sim_board.h"
#include "link/link.h"
#include "platform/line_sink.h"
#include "port/tracing_port.h"
#include "port/vcd_trace.h"
#include "thread_figures.h"
#include "vcd_reader.h"

namespace emuload::bench {
namespace {

constexpr std::uint64_t kNsPerMs = 1'000'000;
constexpr std::uint16_t kSettleMs = 10;
constexpr unsigned kTopAddress = 8191;
constexpr unsigned kWritesPerByte = 21;
constexpr unsigned kHoldsPerByte = 7;
/// The program waits for the lines and prints a dot after every address
/// divisible by this.
constexpr unsigned kDotEvery = 255;
/// The link's opening (4 writes) and the switch to programming mode.
constexpr std::size_t kOpeningWrites = 5;

class NoLines final : public platform::LineSink {
 public:
  void WriteLine(std::string_view /*line*/) override {}
};

class OneBoard final : public link::PortSource {
 public:
  explicit OneBoard(link::Port& port) : port_(port) {}
  Result<link::Port*> OpenPort() override { return &port_; }

 private:
  link::Port& port_;
};

}  // namespace

PassFigures RunSlowPass(platform::Clock& clock, unsigned bytes, const std::string& trace_path) {
  board::SimBoard board;
  board::SimBoardPort board_port(board);
  port::VcdTrace trace;
  if (!trace.Open(trace_path)) {
    throw std::runtime_error("cannot open the trace file " + trace_path);
  }
  port::TracingPort traced(board_port, trace, clock);
  OneBoard source(traced);
  NoLines lines;
  link::LinkFlags flags;
  flags.Verbose = false;
  flags.SlowMode = true;
  link::Link link(clock, lines, flags, source);
  if (!link.OpenLink()) {
    throw std::runtime_error("the link did not open");
  }
  link.ToggleMode();

  PassFigures figures;
  std::uint64_t cpu_before = 0;
  {
    const platform::TimedPass pass = link.TimeSlowPass();
    link.Wait(kSettleMs);
    figures.RealTime = ThreadRunsRealTime();
    figures.ShortSlice = ThreadHasShortSlice();
    // The CPU of the stores alone, as the span counts them.
    cpu_before = ThreadCpuNs();
    for (unsigned stored = 0; stored < bytes; ++stored) {
      const unsigned address = kTopAddress - stored;
      link.SetData(static_cast<std::uint8_t>(address * 7));
      link.SetAddress(static_cast<std::uint16_t>(address));
      link.WriteCycle();
      if (address % kDotEvery == 0) {
        link.Sync();
      }
    }
  }
  const std::uint64_t cpu_ns = ThreadCpuNs() - cpu_before;
  if (!trace.Close()) {
    throw std::runtime_error("cannot write the trace file " + trace_path);
  }

  const auto writes = testing::ReadTrace(trace_path);
  const std::size_t first = kOpeningWrites;
  const std::size_t last = first + std::size_t{bytes} * kWritesPerByte - 1;
  if (writes.size() != last + 1) {
    throw std::runtime_error("the trace does not hold the pass's writes");
  }
  figures.SpanNs = writes[last].TimeNs - writes[first].TimeNs;
  figures.FloorNs = std::uint64_t{bytes} * kHoldsPerByte * kNsPerMs;
  // Every pulse is data, strobe active, 1 ms, strobe at rest.
  figures.ShortestHoldNs = UINT64_MAX;
  for (std::size_t pulse = first; pulse + 2 <= last; pulse += 3) {
    figures.ShortestHoldNs = std::min(figures.ShortestHoldNs, writes[pulse + 2].TimeNs - writes[pulse + 1].TimeNs);
  }
  figures.CpuPercent = static_cast<double>(cpu_ns) * 100.0 / static_cast<double>(figures.SpanNs);
  return figures;
}

std::string FiguresCell(const PassFigures& figures) {
  constexpr double kNsPerMsInCell = 1e6;
  char cell[64];
  std::snprintf(cell, sizeof cell, "%+8.3f %%  %7.4f ms  %6.2f %%",
                (static_cast<double>(figures.SpanNs) / static_cast<double>(figures.FloorNs) - 1) * 100,
                static_cast<double>(figures.ShortestHoldNs) / kNsPerMsInCell, figures.CpuPercent);
  return cell;
}

std::vector<std::string> PassCells(const std::vector<Way>& ways, unsigned bytes, const std::string& trace) {
  std::vector<std::string> cells;
  cells.reserve(ways.size());
  for (const Way& way : ways) {
    cells.push_back(FiguresCell(way.Run(bytes, trace)));
  }
  return cells;
}

void PrintPassHeading(unsigned bytes) {
  std::printf("slow pass of %u bytes: %u holds of 1 ms, floor %.3f s; simulated board, traced\n", bytes, bytes * 7,
              bytes * 7 / 1000.0);
  std::printf("columns: span against the floor, shortest hold, CPU in %% of one core over the span\n");
  std::fflush(stdout);
}

std::optional<BenchArguments> ReadBenchArguments(int argc, char** argv) {
  constexpr unsigned kMaxBytes = 8192;
  BenchArguments arguments;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bytes") == 0 && i + 1 < argc) {
      arguments.Bytes = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--quiet-only") == 0) {
      arguments.Loaded = false;
    } else {
      std::fprintf(stderr, "usage: %s [--bytes N] [--quiet-only]\n", argv[0]);
      return std::nullopt;
    }
  }
  if (arguments.Bytes == 0 || arguments.Bytes > kMaxBytes) {
    std::fprintf(stderr, "--bytes takes 1 to %u\n", kMaxBytes);
    return std::nullopt;
  }
  return arguments;
}

}  // namespace emuload::bench
