#include "gui/window_keys.h"

namespace emuload::gui {

platform::KeyResult WindowKeys::WaitKey() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return presses_ > 0 || interrupted_; });
  if (interrupted_) {
    interrupted_ = false;
    return platform::KeyResult::Interrupted;
  }
  --presses_;
  return platform::KeyResult::Key;
}

void WindowKeys::Press() {
  {
    const std::lock_guard lock(mutex_);
    ++presses_;
  }
  changed_.notify_all();
}

void WindowKeys::Interrupt() {
  {
    const std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  changed_.notify_all();
}

void WindowKeys::Clear() {
  const std::lock_guard lock(mutex_);
  presses_ = 0;
  interrupted_ = false;
}

}  // namespace emuload::gui
