#pragma once

#include <sys/types.h>

#include <string>

#include "base/result.h"

namespace emuload::platform {

/// A file's identity, however it is reached (another spelling, a symlink,
/// a hard link): its device and inode.
struct FileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const FileId&) const = default;
};

/// The identity of the file that `path` names, following symlinks.
Result<FileId> FileIdOf(const std::string& path);
/// The identity of the open file `fd`.
Result<FileId> FileIdOf(int fd);

}  // namespace emuload::platform
