#include "platform/change_settling.h"

namespace emuload::platform {

void ChangeSettling::Start(const std::string& path) {
  path_ = path;
  last_ = StampOf(path_);
  quiet_until_.reset();
}

std::optional<WatchResult> ChangeSettling::Seen(bool own, bool paths) {
  const FileStamp now = StampOf(path_);
  if (last_.Exists && !now.Exists) {
    last_ = now;
    quiet_until_.reset();
    return WatchResult::Gone;
  }
  if (own || (paths && now != last_)) {
    quiet_until_ = std::chrono::steady_clock::now() + settle_;
  }
  return std::nullopt;
}

std::optional<WatchResult> ChangeSettling::Settled() {
  if (!quiet_until_ || std::chrono::steady_clock::now() < *quiet_until_) {
    return std::nullopt;
  }
  quiet_until_.reset();
  last_ = StampOf(path_);
  if (last_.Exists) {
    return WatchResult::Changed;
  }
  return std::nullopt;  // came and went again between two looks: it was gone before
}

}  // namespace emuload::platform
