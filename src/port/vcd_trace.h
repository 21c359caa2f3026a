#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "link/port.h"
#include "base/result.h"

namespace emuload::port {

/// A value change dump (IEEE 1364) of the connector's lines: D0-D7,
/// nSTROBE, nAUTOFD, nINIT and nSELECTIN, one time step per port write.
/// Each step restates every line of the register written, so a reader can
/// tell each write apart, repeated values included.
/// A file that a trace must never overwrite, with the words that name it
/// in a message ("the image file image.bin").
struct GuardedFile {
  std::string Path;
  std::string What;
};

class VcdTrace {
 public:
  VcdTrace() = default;
  VcdTrace(const VcdTrace&) = delete;
  VcdTrace& operator=(const VcdTrace&) = delete;
  ~VcdTrace();

  /// Creates or empties the file and writes the header. A path that turns
  /// out to be one of `keep` (the same file, however it is reached) is
  /// refused before anything is written; a file made for it is removed.
  Status Open(const std::string& path, std::span<const GuardedFile> keep = {});
  /// Records one write at `ns` after the trace began; times are made to
  /// increase strictly, by one nanosecond where the clock has not moved.
  void Record(link::PortRegister reg, std::uint8_t value, std::uint64_t ns);
  /// Flushes and closes the file; fails when it could not be written whole.
  Status Close();

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t last_ns_ = 0;
  bool any_ = false;
};

}  // namespace emuload::port
