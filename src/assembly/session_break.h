#pragma once

#include <atomic>

#include "platform/break_signal.h"

namespace emuload::assembly {

/// The window's Stop as the run's break.
class SessionBreak final : public platform::BreakSignal {
 public:
  [[nodiscard]] bool Requested() const override { return stopped_; }
  void Clear() override { stopped_ = false; }
  /// Stop was pressed.
  void Raise() { stopped_ = true; }

 private:
  std::atomic<bool> stopped_{false};
};

}  // namespace emuload::assembly
