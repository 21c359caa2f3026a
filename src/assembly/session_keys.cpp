#include "assembly/session_keys.h"

namespace emuload::assembly {

platform::KeyResult SessionKeys::WaitKey() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return presses_ > 0 || interrupted_; });
  if (interrupted_) {
    interrupted_ = false;
    return platform::KeyResult::Interrupted;
  }
  --presses_;
  return platform::KeyResult::Key;
}

void SessionKeys::Press() {
  {
    const std::lock_guard lock(mutex_);
    ++presses_;
  }
  changed_.notify_all();
}

void SessionKeys::Interrupt() {
  {
    const std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  changed_.notify_all();
}

void SessionKeys::Clear() {
  const std::lock_guard lock(mutex_);
  presses_ = 0;
  interrupted_ = false;
}

}  // namespace emuload::assembly
