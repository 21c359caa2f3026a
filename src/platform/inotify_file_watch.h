#pragma once

#include <chrono>
#include <map>
#include <string>

#include "platform/break_signal.h"
#include "platform/change_settling.h"
#include "platform/file_watch.h"

namespace emuload::platform {

/// inotify on the folders of the file's path, so that every way a build
/// writes it is seen: in place, a new file renamed over the old one, through
/// a symlink (the folder of its target is watched too), and in a folder that
/// is removed or moved away and made anew (the watches are laid again each
/// time a folder or a symlink on the path changes). Where an event may have
/// been missed (a full event queue, the path laid anew) the file's identity
/// and times tell whether it changed.
class InotifyFileWatch final : public FileWatch {
 public:
  /// How long the file must stay unchanged before it counts as written.
  static constexpr std::chrono::milliseconds kDefaultSettle{300};

  /// `brk` ends a wait; `settle` is the quiet period, counted from the
  /// file's own last event alone.
  explicit InotifyFileWatch(const BreakSignal& brk, std::chrono::milliseconds settle = kDefaultSettle)
      : break_(brk), settling_(settle) {}
  InotifyFileWatch(const InotifyFileWatch&) = delete;
  InotifyFileWatch& operator=(const InotifyFileWatch&) = delete;
  ~InotifyFileWatch() override;

  Status Start(const std::string& path) override;
  WatchResult WaitForChange() override;

 private:
  /// Reads every event waiting.
  WatchEvents ReadEvents();
  /// Watches each folder on the way to the file, as the path leads now, and
  /// drops the watches that no longer lie on it. Gives the failure to watch
  /// the last folder of the way.
  Status Arm();

  const BreakSignal& break_;
  ChangeSettling settling_;
  std::string path_;
  int fd_ = -1;
  /// For each watch, the names in its folder that lie on the way, each
  /// with whether it is the file itself.
  std::map<int, std::map<std::string, bool>> watches_;
};

}  // namespace emuload::platform
