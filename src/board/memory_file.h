#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "board/sim_board.h"
#include "platform/console.h"

namespace emuload::board {

/// The simulated board's memory kept in a file, held for the whole run as a
/// claim holds a port: a second run on the same file waits until the first
/// has saved. A symlink is followed; the file it names is the one replaced.
class MemoryFile {
 public:
  /// Resolves `path`, checks that a save beside it can succeed, takes the
  /// file's lock (waiting, with a notice on `console` after a second, while
  /// another run holds it), removes the temporary files that killed saves
  /// left beside it, and loads `memory` from it. A missing or empty file
  /// leaves `memory` as it is (the board as powered up); a file of any other
  /// size than 8192 bytes is refused. A break during the wait fails with
  /// EINTR. A missing file is made empty to hold the lock; it is removed
  /// again when the object goes without a save.
  static Result<std::unique_ptr<MemoryFile>> Open(const std::string& path, Memory& memory, platform::Console& console);
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile();

  /// Replaces the file with `memory` atomically: a new file beside it,
  /// flushed to disk, with the old file's mode, owner and group, renamed
  /// over it. On failure the file is untouched (one that this run made is
  /// removed when the object goes). An owner or group that this run may not
  /// give the new file fails no save: the first such save says so once on
  /// the console.
  Status Save(const Memory& memory);

  /// The file that is read and replaced (symlinks resolved).
  [[nodiscard]] const std::string& target() const { return target_; }

 private:
  MemoryFile(std::string target, int fd, bool made, platform::Console& console)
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
