#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace emuload::platform {

/// The path that opens standard input afresh: a pipe as that pipe, a
/// redirected file from its start.
inline constexpr std::string_view kStandardInputPath = "/dev/stdin";

/// Read-only access to the image file. An interface so it can be mocked out for tests.
class BlockFiles {
 public:
  virtual ~BlockFiles() = default;
  /// Opens the named file for reading, without waiting on it. A regular
  /// file, a FIFO or a pipe can be opened: a directory is refused with
  /// EISDIR, a device or a socket as "not a regular file or a pipe", a file
  /// of procfs or sysfs as not an image file.
  virtual Status Open(const std::string& name) = 0;
  /// One read of up to `buffer.size()` bytes: the count, 0 at the end of
  /// the file, or the failure (EINTR when a signal broke in).
  virtual Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer) = 0;
  /// Moves `count` bytes on without reading them, where the file can seek;
  /// false where it cannot (a pipe), which the caller then reads and drops.
  virtual bool Skip(std::uint64_t count) {
    (void)count;
    return false;
  }
  /// The file's size where it has one (a regular file); nothing otherwise.
  virtual std::optional<std::uint64_t> Size() { return std::nullopt; }
};

}  // namespace emuload::platform
