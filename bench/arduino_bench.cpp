// A fast and a slow pass of emuload on the simulated Arduino (simavr, the
// firmware's ELF at 16 MHz, 1,000,000 baud), in the MCU's time: the span from
// the first store's first write to the last store's last, the bytes on the
// wire against the pass's 172,032 writes and 8,192 bytes, the shortest gap
// between writes and the shortest hold.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "avr/simulated_arduino.h"
#include "emuload_wire.h"

namespace {

using emuload::testing::PinWrite;
using emuload::testing::SimulatedArduino;

/// The writes of a pass before its first store: the opening's four and the
/// switch to programming mode.
constexpr std::size_t kBeforeStores = 5;
constexpr std::size_t kStores = 8192;
constexpr std::size_t kStoreWrites = 21;
constexpr double kCyclesPerUs = EW_CPU_HZ / 1e6;

int RunEmuload(const std::string& binary, const std::vector<std::string>& args) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::string program = binary;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& arg : copy) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Pass(const std::string& binary, const std::string& image, bool slow) {
  SimulatedArduino board(emuload::testing::FirmwareElf());
  board.Start();
  while (board.Cycle() < EW_CPU_HZ / 100) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::size_t from = board.Stores().size();
  const std::uint64_t bytes_before = board.BytesIn();
  std::vector<std::string> args = {image, "-nosound", "-port=serial:" + board.Path()};
  if (slow) {
    args.emplace_back("-slow");
  }
  const auto start = std::chrono::steady_clock::now();
  const int code = RunEmuload(binary, args);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  board.Stop();
  const std::vector<PinWrite> writes = board.Writes(from);
  if (code != 0 || writes.size() < kBeforeStores + kStores * kStoreWrites) {
    std::printf("%s pass: emuload exited %d after %zu writes\n", slow ? "slow" : "fast", code, writes.size());
    return;
  }
  const std::size_t first = kBeforeStores;
  const std::size_t last = kBeforeStores + kStores * kStoreWrites - 1;
  std::uint64_t shortest_gap = UINT64_MAX;
  std::uint64_t shortest_hold = UINT64_MAX;
  std::uint64_t holds = 0;
  std::uint64_t held = 0;
  for (std::size_t i = first + 1; i <= last; ++i) {
    const std::uint64_t gap = writes[i].First - writes[i - 1].Last;
    if (gap >= EW_MS_CYCLES / 2) {
      shortest_hold = std::min(shortest_hold, gap);
      ++holds;
      held += gap;
    } else {
      shortest_gap = std::min(shortest_gap, gap);
    }
  }
  const std::uint64_t span = writes[last].Last - writes[first].First;
  std::printf("%s pass (%.2f s of wall time):\n", slow ? "slow" : "fast", wall);
  std::printf("  span              %.6f s in the MCU's time", static_cast<double>(span) / EW_CPU_HZ);
  if (slow) {
    const auto floor =
        static_cast<double>(kStores * 7 * (EW_MS_CYCLES + std::uint64_t{2} * EW_GAP_CYCLES) - EW_GAP_CYCLES);
    std::printf(" (floor 57.459 s, +%.3f %%)", (static_cast<double>(span) / floor - 1) * 100);
  }
  std::printf("\n  bytes on the wire %llu for 172,032 writes and 8,192 bytes (%.2f a store)\n",
              static_cast<unsigned long long>(board.BytesIn() - bytes_before),
              static_cast<double>(board.BytesIn() - bytes_before) / kStores);
  std::printf("  shortest gap      %.4f us (%llu cycles)\n", static_cast<double>(shortest_gap) / kCyclesPerUs,
              static_cast<unsigned long long>(shortest_gap));
  if (holds != 0) {
    std::printf("  shortest hold     %.6f ms (%llu cycles); %llu holds, %.1f cycles over 1 ms on average\n",
                static_cast<double>(shortest_hold) / EW_MS_CYCLES, static_cast<unsigned long long>(shortest_hold),
                static_cast<unsigned long long>(holds),
                static_cast<double>(held) / static_cast<double>(holds) - EW_MS_CYCLES);
  } else {
    std::printf("  shortest hold     none (no holds in a fast pass)\n");
  }
  std::printf("  overruns          %llu\n", static_cast<unsigned long long>(board.Overruns()));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string binary = argc > 1 ? argv[1] : EMULOAD_BINARY;
  char folder[] = "/tmp/emuload-arduino-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    return 1;
  }
  const std::string image = std::string(folder) + "/image.bin";
  std::mt19937 random(1);
  std::string bytes(kStores, '\0');
  for (char& byte : bytes) {
    byte = static_cast<char>(random());
  }
  std::ofstream(image, std::ios::binary) << bytes;
  Pass(binary, image, false);
  Pass(binary, image, true);
  unlink(image.c_str());
  rmdir(folder);
  return 0;
}
