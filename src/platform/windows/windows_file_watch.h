#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/break_signal.h"
#include "platform/change_settling.h"
#include "platform/file_watch.h"

namespace emuload::platform {

/// ReadDirectoryChangesW on the folders of the file's path, with the rules
/// of the Linux watch: a write in place, a new file renamed over the old
/// one, the file removed and made again, a folder on the way removed or
/// moved away and made anew (the watches are laid again each time a name on
/// the way appears, goes or is renamed). Where events may have been missed
/// (more than the buffer holds, the watches laid anew) the file's identity,
/// size and times tell whether it changed. A break (its flag and its event)
/// ends a wait.
class WindowsFileWatch final : public FileWatch {
 public:
  /// How long the file must stay unchanged before it counts as written.
  static constexpr std::chrono::milliseconds kDefaultSettle{300};

  explicit WindowsFileWatch(const BreakSignal& brk, std::chrono::milliseconds settle = kDefaultSettle);
  WindowsFileWatch(const WindowsFileWatch&) = delete;
  WindowsFileWatch& operator=(const WindowsFileWatch&) = delete;
  ~WindowsFileWatch() override;

  Status Start(const std::string& path) override;
  WatchResult WaitForChange() override;

 private:
  struct FolderWatch;
  /// Takes the events of `folder`'s completed read and asks for the next.
  WatchEvents Collect(FolderWatch& folder);
  /// Watches each folder on the way to the file as the path leads now.
  /// Gives the failure to watch the last folder of the way.
  Status Arm();

  const BreakSignal& break_;
  void* break_event_;
  ChangeSettling settling_;
  std::string path_;
  std::vector<std::unique_ptr<FolderWatch>> watches_;
};

}  // namespace emuload::platform
