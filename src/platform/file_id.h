#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"

namespace emuload::platform {

/// A file's identity, however it is reached (another spelling, a symlink,
/// a hard link): its device and inode (on Windows its volume's serial
/// number and its file index).
struct FileId {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  bool operator==(const FileId&) const = default;
};

/// The identity of the file that `path` names, following symlinks.
Result<FileId> FileIdOf(const std::string& path);
/// The identity of the open file `fd` (on Windows a C runtime descriptor).
Result<FileId> FileIdOf(int fd);

}  // namespace emuload::platform
