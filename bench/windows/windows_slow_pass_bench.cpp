// A slow pass's span, shortest hold and CPU on Windows, with the clock as
// the program uses it (the thread's priority raised for the pass) and with
// the raise refused, quiet and with every core kept busy by threads of this
// process. Under Wine it says so: Wine's timers are not Windows'.
#include <sched.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/windows_clock.h"
#include "slow_pass_run.h"

namespace {

using emuload::bench::PassFigures;
using emuload::bench::Way;

/// Scheduling calls that refuse the raised priority, as a system that will
/// not give it would.
class RefusingSchedulerCalls final : public emuload::platform::SchedulerCalls {
 public:
  emuload::Result<emuload::platform::SchedulingPolicy> Current() override {
    return emuload::platform::SchedulingPolicy{SCHED_OTHER, 0};
  }
  emuload::Status Set(const emuload::platform::SchedulingPolicy& /*policy*/) override {
    return emuload::SystemFailure(EPERM);
  }
  emuload::Result<std::uint64_t> Slice() override { return std::uint64_t{0}; }
  emuload::Status SetSlice(std::uint64_t /*ns*/) override { return emuload::SystemFailure(ENOSYS); }
};

/// Every core kept busy by a spinning thread at the normal priority, for as
/// long as this lives.
class BusyCores {
 public:
  explicit BusyCores(unsigned cores) {
    for (unsigned i = 0; i < cores; ++i) {
      threads_.emplace_back([this] {
        while (!stop_) {
        }
      });
    }
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;
  ~BusyCores() {
    stop_ = true;
    for (std::thread& thread : threads_) {
      thread.join();
    }
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

/// "Wine VERSION" when the program runs under Wine, else "Windows".
std::string System() {
  using WineVersion = const char*(__cdecl*)();
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  // Through a pointer to a function of no type, as GetProcAddress's must be cast.
  const auto wine_version =
      ntdll != nullptr
          ? reinterpret_cast<WineVersion>(reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "wine_get_version")))
          : nullptr;
  if (wine_version != nullptr) {
    return std::string("Wine ") + wine_version() + " (its timers are not Windows')";
  }
  return "Windows";
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<emuload::bench::BenchArguments> arguments = emuload::bench::ReadBenchArguments(argc, argv);
  if (!arguments) {
    return 2;
  }
  const unsigned bytes = arguments->Bytes;
  const bool loaded = arguments->Loaded;
  const std::string trace = (std::filesystem::temp_directory_path() /
                             ("emuload-slow-pass-bench-" + std::to_string(::GetCurrentProcessId()) + ".vcd"))
                                .string();
  RefusingSchedulerCalls refusing;
  bool raised = false;
  const std::vector<Way> ways = {
      {"emuload, priority refused",
       [&](unsigned n, const std::string& t) {
         emuload::platform::WindowsClock clock(refusing);
         return emuload::bench::RunSlowPass(clock, n, t);
       }},
      {"emuload, priority raised",
       [&](unsigned n, const std::string& t) {
         emuload::platform::WindowsClock clock;
         PassFigures figures = emuload::bench::RunSlowPass(clock, n, t);
         raised = figures.RealTime;
         return figures;
       }},
  };
  const unsigned cores = std::thread::hardware_concurrency();
  emuload::bench::PrintPassHeading(bytes);
  const std::vector<std::string> quiet = emuload::bench::PassCells(ways, bytes, trace);
  std::vector<std::string> busy;
  if (loaded) {
    const BusyCores load(cores);
    busy = emuload::bench::PassCells(ways, bytes, trace);
  }
  std::filesystem::remove(trace);
  std::printf("system: %s, %u cores\n", System().c_str(), cores);
  std::printf("raised priority (THREAD_PRIORITY_TIME_CRITICAL): %s\n", raised ? "given" : "refused");
  std::printf("%-28s %-34s %s\n", "", "quiet", loaded ? "busy: a spinning thread per core" : "");
  for (std::size_t i = 0; i < ways.size(); ++i) {
    std::printf("%-28s %-34s %s\n", ways[i].Name, quiet[i].c_str(), loaded ? busy[i].c_str() : "");
  }
  return 0;
}
