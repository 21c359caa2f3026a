#pragma once

#include <chrono>
#include <string>

#include "platform/file_watch.h"

namespace emuload::platform {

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
