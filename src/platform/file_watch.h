#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace emuload::platform {

/// What a wait for a file to change came to.
enum class WatchResult {
  Changed,      ///< the file was written or replaced and has been still since
  Gone,         ///< the file disappeared; the next wait is for it to return
  Interrupted,  ///< a break (Ctrl-C, the window's Stop) ended the wait
};

/// Waits for one file to change. An interface so it can be mocked out for tests.
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  /// Starts watching `path`.
  virtual Status Start(const std::string& path) = 0;
  /// Waits, without a time limit, until the file changes and then stays
  /// unchanged for a short moment, so that a file still being written is
  /// never taken; or until it disappears (told once), or a break. A break
  /// requested before the wait, or at any moment during it, ends it: none
  /// is lost between looking for one and blocking.
  virtual WatchResult WaitForChange() = 0;
};

}  // namespace emuload::platform
