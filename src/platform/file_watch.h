#pragma once

#include <chrono>
#include <string>

#include "platform/result.h"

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

/// inotify on the file's directory, so that both ways compilers write their
/// output are seen: in place, and a new file renamed over the old one.
class InotifyFileWatch final : public FileWatch {
 public:
  /// How long the file must stay unchanged before it counts as written.
  static constexpr std::chrono::milliseconds kDefaultSettle{300};

  explicit InotifyFileWatch(std::chrono::milliseconds settle = kDefaultSettle) : settle_(settle) {}
  InotifyFileWatch(const InotifyFileWatch&) = delete;
  InotifyFileWatch& operator=(const InotifyFileWatch&) = delete;
  ~InotifyFileWatch() override;

  Status Start(const std::string& path) override;
  WatchResult WaitForChange() override;

 private:
  enum class Seen { Nothing, Touched, Removed, Interrupted };
  /// Reads the events waiting within `timeout_ms` (-1: no limit) and says
  /// what happened to the file among them.
  Seen Next(int timeout_ms);

  std::chrono::milliseconds settle_;
  std::string path_;
  std::string name_;
  int fd_ = -1;
};

}  // namespace emuload::platform
