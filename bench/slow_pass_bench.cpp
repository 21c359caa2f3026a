// A slow pass's span against its floor (7 holds of 1 ms per byte), its
// shortest hold and the CPU it takes, quiet and with every core busy (the
// load in the benchmark's own session, and in another one), for emuload's
// clock with and without real-time scheduling, side by side with a plain
// sleep and a busy wait. Each pass runs as the program's does: the link in
// slow mode on the simulated board, with a trace. Says which kernel ran it
// and whether the short time slice was given where real-time was not.
//
// usage: slow_pass_bench [--bytes N] [--quiet-only]
//   N bytes make 7 N holds; 8192 (a whole pass, about a minute for each of
//   the twelve passes) by choice, 1024 by default.
#include <sys/prctl.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "background_load.h"
#include "baseline_clocks.h"
#include "platform/monotonic_clock.h"
#include "slow_pass_run.h"

namespace {

using emuload::bench::PassFigures;
using emuload::bench::Way;

/// How much longer than its floor a loaded pass may take before the load
/// ends on its own (a benchmark stopped in the middle leaves none behind).
constexpr double kLoadAllowance = 2.0;
constexpr std::chrono::seconds kLoadExtra{30};

/// Scheduler calls that refuse real-time scheduling, as for a user without
/// the right to it; the time slice is the kernel's to give, as for that user.
class RefusingSchedulerCalls final : public emuload::platform::SchedulerCalls {
 public:
  emuload::Result<emuload::platform::SchedulingPolicy> Current() override {
    return emuload::platform::SchedulingPolicy{SCHED_OTHER, 0};
  }
  emuload::Status Set(const emuload::platform::SchedulingPolicy& /*policy*/) override {
    return emuload::SystemFailure(EPERM);
  }
  emuload::Result<std::uint64_t> Slice() override { return kernel_.Slice(); }
  emuload::Status SetSlice(std::uint64_t ns) override { return kernel_.SetSlice(ns); }

 private:
  emuload::platform::LinuxSchedulerCalls kernel_;
};

std::string KernelVersion() {
  utsname names{};
  if (::uname(&names) != 0) {
    return "unknown";
  }
  return std::string(names.sysname) + " " + names.release;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<emuload::bench::BenchArguments> arguments = emuload::bench::ReadBenchArguments(argc, argv);
  if (!arguments) {
    return 2;
  }
  const unsigned bytes = arguments->Bytes;
  const bool loaded = arguments->Loaded;
  const auto default_slack = static_cast<unsigned long>(::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
  const std::string trace =
      (std::filesystem::temp_directory_path() / ("emuload-slow-pass-bench-" + std::to_string(::getpid()) + ".vcd"))
          .string();

  RefusingSchedulerCalls refusing;
  bool granted = false;
  bool sliced = false;
  const std::vector<Way> ways = {
      {"plain sleep, 1 ms relative",
       [&](unsigned n, const std::string& t) {
         emuload::bench::PlainSleepClock clock(default_slack);
         return emuload::bench::RunSlowPass(clock, n, t);
       }},
      {"busy wait",
       [&](unsigned n, const std::string& t) {
         emuload::bench::BusyWaitClock clock;
         return emuload::bench::RunSlowPass(clock, n, t);
       }},
      {"emuload, real-time refused",
       [&](unsigned n, const std::string& t) {
         emuload::platform::MonotonicClock clock(refusing);
         PassFigures figures = emuload::bench::RunSlowPass(clock, n, t);
         sliced = sliced || figures.ShortSlice;
         return figures;
       }},
      {"emuload, real-time where granted",
       [&](unsigned n, const std::string& t) {
         emuload::platform::MonotonicClock clock;
         PassFigures figures = emuload::bench::RunSlowPass(clock, n, t);
         granted = figures.RealTime;
         return figures;
       }},
  };

  const auto cores = static_cast<unsigned>(::sysconf(_SC_NPROCESSORS_ONLN));
  emuload::bench::PrintPassHeading(bytes);

  const std::vector<std::string> quiet = emuload::bench::PassCells(ways, bytes, trace);
  using emuload::bench::LoadSession;
  const struct {
    LoadSession Session;
    const char* Name;
  } loads[] = {{LoadSession::Same, "busy, load in this session"},
               {LoadSession::Other, "busy, load in another session"}};
  const auto most = std::chrono::seconds(static_cast<long>(static_cast<double>(bytes) * 7 / 1000.0 *
                                                           static_cast<double>(ways.size()) * kLoadAllowance)) +
                    kLoadExtra;
  std::vector<std::vector<std::string>> busy;
  std::vector<std::string> load_names;
  if (loaded) {
    for (const auto& load_kind : loads) {
      const emuload::bench::BackgroundLoad load(cores, load_kind.Session, most);
      load_names.push_back(std::string(load_kind.Name) + ": " + load.What());
      busy.push_back(emuload::bench::PassCells(ways, bytes, trace));
    }
  }
  std::filesystem::remove(trace);

  std::printf("kernel: %s, %u cores\n", KernelVersion().c_str(), cores);
  std::printf("real-time scheduling: %s\n", granted ? "granted" : "refused (the last row is the fallback)");
  std::printf("short time slice (%llu us) where real-time is refused: %s\n",
              static_cast<unsigned long long>(emuload::platform::RealtimeScheduling::kShortSliceNs / 1000),
              sliced ? "granted" : "not given (a kernel before 6.12, or refused)");
  std::printf("%-34s %-34s", "", "quiet");
  for (const std::string& name : load_names) {
    std::printf(" %-34s", name.substr(0, name.find(':')).c_str());
  }
  std::printf("\n");
  for (std::size_t i = 0; i < ways.size(); ++i) {
    std::printf("%-34s %-34s", ways[i].Name, quiet[i].c_str());
    for (const std::vector<std::string>& column : busy) {
      std::printf(" %-34s", column[i].c_str());
    }
    std::printf("\n");
  }
  for (const std::string& name : load_names) {
    std::printf("%s\n", name.c_str());
  }
  return 0;
}
