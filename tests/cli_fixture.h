#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace emuload::testing {

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> RandomImage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> image(size);
  for (auto& byte : image) {
    byte = static_cast<std::uint8_t>(random());
  }
  return image;
}

/// The board memory a pass of `image` leaves: file byte k at address k, zeros past the end.
inline std::vector<std::uint8_t> Programmed(const std::vector<std::uint8_t>& image) {
  std::vector<std::uint8_t> memory(8192, 0);
  std::copy_n(image.begin(), std::min<std::size_t>(image.size(), 8192), memory.begin());
  return memory;
}

/// Makes reads go wrong in a run with `options`, by preloading the test
/// library that does it (tests/read_faults.cpp: a file named NAME.eio fails
/// every read with EIO, a read of NAME.slow waits for NAME.slow.go); the
/// sanitizers' runtime is told that it does not come first.
inline void PreloadReadFaults(Child::Options& options) {
  options.Env["LD_PRELOAD"] = EMULOAD_READ_FAULTS;
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.Env["ASAN_OPTIONS"] =
      std::string(asan == nullptr ? "" : std::string(asan) + ":") + "verify_asan_link_order=0";
}

/// Whole-program runs in a fresh directory, on the simulated board with its
/// memory and a trace kept there.
class Cli : public ::testing::Test {
 protected:
  Child::Options Sim() const {
    Child::Options options;
    options.Env["EMULOAD_PORT"] = "sim:" + board;
    options.Env["EMULOAD_TRACE"] = trace;
    return options;
  }
  /// A root-owned setuid copy of the program in the test's directory, for
  /// runs as nobody; empty when it cannot be made (not root, or nosuid).
  std::string SetuidCopy() const {
    struct statvfs fs {};
    if (::geteuid() != 0 || ::statvfs(dir.Path("").c_str(), &fs) != 0 || (fs.f_flag & ST_NOSUID) != 0) {
      return "";
    }
    ::chmod(dir.Path("").c_str(), 0755);
    const std::string copy = dir.Path("emuload-setuid");
    std::error_code failed;
    std::filesystem::copy_file(EMULOAD_BINARY, copy, failed);
    return !failed && ::chmod(copy.c_str(), 04755) == 0 ? copy : "";
  }
  TempDir dir;
  std::string board = dir.Path("board.bin");
  std::string trace = dir.Path("trace.vcd");
};

/// Whole-program runs that need more than the build: runs as nobody and
/// setuid copies when started as root, strace, the machine's /run/emuload.
/// CTest labels them `system`; the `Cli` runs take seconds and are `unit`.
class CliSystem : public Cli {};

}  // namespace emuload::testing
