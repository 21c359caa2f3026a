#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "board/sim_board.h"
#include "platform/console.h"

namespace emuload::board {

/// The simulated board's memory kept in a file, held for the whole run as a
/// claim holds a port: a second run on the same file waits until the first
/// has saved. The system's own class keeps it (`PosixMemoryFile`,
/// `WindowsMemoryFile`); both keep the same contract.
class MemoryFile {
 public:
  /// Checks that a save beside `path` can succeed, takes the file's lock
  /// (waiting, with a notice on `console` after a second, while another run
  /// holds it), removes the temporary files that killed saves left beside
  /// it, and loads `memory` from it. A missing or empty file leaves `memory`
  /// as it is (the board as powered up); a file of any other size than 8192
  /// bytes is refused. A break during the wait fails with EINTR. A missing
  /// file is made empty; it is removed again when the object goes without a
  /// save. Made by the system's own class.
  static Result<std::unique_ptr<MemoryFile>> Open(const std::string& path, Memory& memory, platform::Console& console);
  MemoryFile() = default;
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  virtual ~MemoryFile() = default;

  /// Replaces the file with `memory` atomically: a new file beside it,
  /// flushed to disk, put in the old one's place in one step, so the name
  /// holds the old content or the new, also when the run is killed. On
  /// failure the file is untouched (one that this run made is removed when
  /// the object goes).
  virtual Status Save(const Memory& memory) = 0;

  /// The file that is read and replaced.
  [[nodiscard]] virtual const std::string& target() const = 0;
};

}  // namespace emuload::board
