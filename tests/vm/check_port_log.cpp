// Checks QEMU's log of the writes that reached the emulated PC's parallel
// port against what the same run writes on the simulated board: after the
// kernel's own writes (its probe and its claim), the log must hold exactly
// the expected writes, in order and nothing after them. The logged writes
// are then fed into the board model, which must see no protocol violation
// and, given an image, end with the image in its memory.
//
// usage: check_port_log QEMU-LOG EXPECTED-TRACE.vcd [IMAGE|-] [--max-writes-before=N]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/sim_board.h"
#include "vcd_reader.h"
#include "whole_file.h"

namespace {

struct Write {
  unsigned Offset;  ///< register offset from the base: 0 data, 1 status, 2 control
  unsigned Value;
  bool operator==(const Write& other) const { return Offset == other.Offset && Value == other.Value; }
};

std::vector<Write> ReadQemuLog(const std::string& path) {
  std::ifstream in(path);
  std::vector<Write> writes;
  std::string line;
  while (std::getline(in, line)) {
    const auto at = line.find("addr 0x");
    if (line.find("parallel_ioport_write") == std::string::npos || at == std::string::npos) {
      continue;
    }
    Write w{};
    if (std::sscanf(line.c_str() + at, "addr 0x%x val 0x%x", &w.Offset, &w.Value) == 2) {
      writes.push_back(w);
    }
  }
  return writes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: check_port_log QEMU-LOG EXPECTED-TRACE.vcd [IMAGE|-] [--max-writes-before=N]\n");
    return 2;
  }
  constexpr std::string_view kMaxBefore = "--max-writes-before=";
  std::size_t max_before = SIZE_MAX;
  if (argc > 4 && std::string_view(argv[4]).starts_with(kMaxBefore)) {
    max_before = std::strtoul(argv[4] + kMaxBefore.size(), nullptr, 10);
  }
  const std::vector<Write> logged = ReadQemuLog(argv[1]);
  std::vector<Write> expected;
  for (const auto& t : emuload::testing::ReadTrace(argv[2])) {
    expected.push_back({t.IsData ? 0U : 2U, t.Value});
  }
  if (expected.empty()) {
    std::printf("FAIL: the expected trace %s holds no writes\n", argv[2]);
    return 1;
  }
  const auto found = std::search(logged.begin(), logged.end(), expected.begin(), expected.end());
  if (found == logged.end()) {
    // Say where the longest match broke off.
    std::size_t best_start = 0;
    std::size_t best_length = 0;
    for (std::size_t start = 0; start < logged.size(); ++start) {
      std::size_t n = 0;
      while (start + n < logged.size() && n < expected.size() && logged[start + n] == expected[n]) {
        ++n;
      }
      if (n > best_length) {
        best_length = n;
        best_start = start;
      }
    }
    std::printf(
        "FAIL: the %zu expected writes are not in the log of %zu writes; the longest run matches %zu of "
        "them from logged write %zu",
        expected.size(), logged.size(), best_length, best_start);
    if (best_length < expected.size() && best_start + best_length < logged.size()) {
      const Write& got = logged[best_start + best_length];
      const Write& want = expected[best_length];
      std::printf(", then offset %u value 0x%02X where offset %u value 0x%02X was expected", got.Offset, got.Value,
                  want.Offset, want.Value);
    }
    std::printf("\n");
    return 1;
  }
  const auto before = static_cast<std::size_t>(found - logged.begin());
  const std::size_t after = logged.size() - before - expected.size();
  std::printf(
      "port log: %zu writes; %zu before the program's (the firmware's, the kernel's or the adapter's set-up), then its "
      "%zu writes "
      "exactly, "
      "%zu after\n",
      logged.size(), before, expected.size(), after);
  if (after != 0) {
    std::printf("FAIL: writes after the program's last write\n");
    return 1;
  }
  if (before > max_before) {
    std::printf("FAIL: %zu writes before the program's first, at most %zu expected\n", before, max_before);
    return 1;
  }

  emuload::board::SimBoard board;
  for (auto it = found; it != logged.end(); ++it) {
    board.Write(it->Offset == 0 ? emuload::link::PortRegister::Data : emuload::link::PortRegister::Control,
                static_cast<std::uint8_t>(it->Value));
  }
  if (board.violations().Total() != 0) {
    std::printf("FAIL: the board model counted %u protocol violations\n", board.violations().Total());
    return 1;
  }
  if (argc > 3 && std::strcmp(argv[3], "-") != 0) {
    auto image = emuload::testing::WholeFile<emuload::testing::Bytes>(argv[3]);
    image.resize(emuload::link::kMemorySize, 0);
    if (!std::equal(image.begin(), image.end(), board.memory().begin())) {
      std::printf("FAIL: the board memory differs from the image\n");
      return 1;
    }
    std::printf("board model: memory equals the image, no protocol violations\n");
  } else {
    std::printf("board model: no protocol violations\n");
  }
  return 0;
}
