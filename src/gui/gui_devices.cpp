#include "gui/gui_devices.h"

namespace emuload::gui {

platform::KeyResult NextButton::WaitKey() {
  if (waiting_) {
    waiting_();
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return presses_ > 0 || interrupted_; });
  if (interrupted_) {
    interrupted_ = false;
    return platform::KeyResult::Interrupted;
  }
  --presses_;
  return platform::KeyResult::Key;
}

void NextButton::Press() {
  {
    const std::lock_guard lock(mutex_);
    ++presses_;
  }
  changed_.notify_all();
}

void NextButton::Interrupt() {
  {
    const std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  changed_.notify_all();
}

Result<link::Port*> ObservedPorts::OpenPort() {
  Result<link::Port*> opened = inner_.OpenPort();
  if (!opened) {
    return opened;
  }
  port_ = *opened;
  return static_cast<link::Port*>(this);
}

void ObservedPorts::Write(link::PortRegister reg, std::uint8_t value) {
  port_->Write(reg, value);
  last_.Store(reg, value);
}

}  // namespace emuload::gui
