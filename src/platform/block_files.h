#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace emuload::platform {

/// Read-only access to the image file. An interface so it can be mocked out for tests.
class BlockFiles {
 public:
  virtual ~BlockFiles() = default;
  /// Opens the named file for reading, without waiting on it. Only a
  /// regular file can be opened: a directory is refused with EISDIR, a FIFO,
  /// a device or a socket as "not a regular file", a file of procfs or sysfs
  /// as not an image file.
  virtual Status Open(const std::string& name) = 0;
  /// One read of up to `buffer.size()` bytes: the count, 0 at the end of
  /// the file, or the failure (EINTR when a signal broke in).
  virtual Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer) = 0;
};

}  // namespace emuload::platform
