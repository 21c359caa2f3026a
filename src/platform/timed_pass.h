#pragma once

#include "platform/clock.h"

namespace emuload::platform {

/// A clock's timed pass (`Clock::BeginTimedPass`) for as long as this
/// lives, ended on every way out of the scope, a thrown end of the run
/// included. A null clock makes a guard that does nothing.
class TimedPass {
 public:
  explicit TimedPass(Clock* clock) : clock_(clock) {
    if (clock_ != nullptr) {
      clock_->BeginTimedPass();
    }
  }
  ~TimedPass() {
    if (clock_ != nullptr) {
      clock_->EndTimedPass();
    }
  }
  TimedPass(const TimedPass&) = delete;
  TimedPass& operator=(const TimedPass&) = delete;
  TimedPass(TimedPass&&) = delete;
  TimedPass& operator=(TimedPass&&) = delete;

 private:
  Clock* clock_;
};

}  // namespace emuload::platform
