#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "board/memory_file.h"
#include "board/sim_board.h"
#include "platform/console.h"
#include "platform/windows/wide_text.h"

namespace emuload::board {

/// The memory file on Windows, which renames nothing over a file that is
/// open: the lock is held on a lock file beside it (`LockPathOf`), made
/// when a run begins and removed when the last run that used it ends, and
/// the memory file is open only while it is read. A save writes a new file
/// beside it, flushes it and puts it in the old one's place with one
/// MoveFileExW (replace, write-through).
class WindowsMemoryFile final : public MemoryFile {
 public:
  /// As `MemoryFile::Open`; a break (its event) ends the wait for the lock.
  static Result<std::unique_ptr<MemoryFile>> Open(const std::string& path, Memory& memory, platform::Console& console);
  WindowsMemoryFile(const WindowsMemoryFile&) = delete;
  WindowsMemoryFile& operator=(const WindowsMemoryFile&) = delete;
  ~WindowsMemoryFile() override;

  Status Save(const Memory& memory) override;
  [[nodiscard]] const std::string& target() const override { return target_; }

 private:
  WindowsMemoryFile(std::string target, platform::OwnedHandle lock)
      : target_(std::move(target)), lock_(std::move(lock)) {}
  /// Opens the locked file, making it when it is missing, and reads it.
  Status Load(Memory& memory);

  std::string target_;
  platform::OwnedHandle lock_;  ///< the lock file, locked
  bool made_ = false;           ///< made by this run and not saved yet
};

/// The lock file of the memory file `target`: its name and ".lock".
[[nodiscard]] std::string LockPathOf(const std::string& target);

}  // namespace emuload::board
