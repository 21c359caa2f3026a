#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/keyboard.h"

namespace emuload::assembly {

/// The line test's keyboard in the window: each press of Next (or of Space
/// or Enter) is one key.
class SessionKeys final : public platform::Keyboard {
 public:
  platform::KeyResult WaitKey() override;
  void Restore() override {}
  /// One key, from the window's thread.
  void Press();
  /// Ends a wait for a key, as Ctrl-C does.
  void Interrupt();
  /// Forgets presses and interruptions left from an earlier run.
  void Clear();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int presses_ = 0;
  bool interrupted_ = false;
};

}  // namespace emuload::assembly
