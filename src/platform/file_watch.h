#pragma once

#include <chrono>
#include <string>

#include "base/result.h"

namespace emuload::platform {

/// What a wait for a file to change came to.
enum class WatchResult {
  Changed,      ///< the file was written or replaced and has been still since
  Gone,         ///< the file disappeared; the next wait is for it to return
  Interrupted,  ///< a signal (Ctrl-C) ended the wait
};

/// Waits for one file to change. An interface so it can be mocked out for tests.
class FileWatch {
 public:
  virtual ~FileWatch() = default;
  /// Starts watching `path`.
  virtual Status Start(const std::string& path) = 0;
  /// Waits, without a time limit, until the file changes and then stays
  /// unchanged for a short moment, so that a file still being written is
  /// never taken; or until it disappears, or a signal breaks in.
  virtual WatchResult WaitForChange() = 0;
};

}  // namespace emuload::platform
