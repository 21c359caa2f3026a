#pragma once

#include <cstdint>
#include <string>

namespace emuload::platform {

/// What tells one state of a file from another where no event says that
/// it changed: whether it is there, its identity, its size and its times.
struct FileStamp {
  bool Exists = false;
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::int64_t Size = 0;
  std::int64_t ModifiedNs = 0;
  std::int64_t ChangedNs = 0;  ///< status change: a write, a rename, a new link count
  bool operator==(const FileStamp&) const = default;
};

/// The stamp of the file that `path` names, following symlinks; a path
/// that leads to nothing gives a stamp with `Exists` false.
[[nodiscard]] FileStamp StampOf(const std::string& path);

}  // namespace emuload::platform
