#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "board/memory_file.h"
#include "board/sim_board.h"
#include "platform/console.h"

namespace emuload::board {

/// The memory file on Linux: the lock is flock(2) on the file itself; a
/// symlink is followed, and the file it names is the one replaced.
class PosixMemoryFile final : public MemoryFile {
 public:
  /// As `MemoryFile::Open`, with `path` resolved first.
  static Result<std::unique_ptr<MemoryFile>> Open(const std::string& path, Memory& memory, platform::Console& console);
  PosixMemoryFile(const PosixMemoryFile&) = delete;
  PosixMemoryFile& operator=(const PosixMemoryFile&) = delete;
  ~PosixMemoryFile() override;

  /// As `MemoryFile::Save`: the new file has the old file's mode, owner and
  /// group, and is renamed over it. An owner or group that this run may not
  /// give the new file fails no save: the first such save says so once on
  /// the console.
  Status Save(const Memory& memory) override;

  /// Symlinks resolved.
  [[nodiscard]] const std::string& target() const override { return target_; }

 private:
  PosixMemoryFile(std::string target, int fd, bool made, platform::Console& console)
      : target_(std::move(target)), fd_(fd), made_(made), console_(&console) {}
  std::string target_;
  int fd_;                          ///< the locked file, open for reading
  bool made_;                       ///< made by this run and not saved yet
  platform::Console* console_;      ///< where the owner notice goes
  bool owner_notice_said_ = false;  ///< the owner notice was given
};

/// Follows the symlinks in `path`'s last component to the name of the file
/// they lead to, which may not exist yet.
[[nodiscard]] Result<std::string> ResolveLinks(const std::string& path);

}  // namespace emuload::board
