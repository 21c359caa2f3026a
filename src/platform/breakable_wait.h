#pragma once

#include <chrono>
#include <csignal>
#include <optional>

#include "platform/break_signal.h"

namespace emuload::platform {

/// The signal that another thread sends a run's thread after it raised the
/// break (the window's Stop), to end a wait that blocks.
inline constexpr int kWakeSignal = SIGUSR1;

/// What a breakable wait came to.
enum class WaitOutcome {
  Ready,     ///< the descriptor can be read
  TimedOut,  ///< the deadline passed first
  Break,     ///< a break was requested
};

/// Waits for a descriptor in a way that no break slips past. While the
/// object lives, the signals that raise a break (Ctrl-C and its kin, and the
/// signal that wakes a run's thread for the window's Stop) are blocked on
/// this thread; each wait looks at the break and then blocks in ppoll, which
/// lets them in only while it blocks. A break raised after the look leaves
/// its signal pending, and the wait ends at once.
class BreakableWait {
 public:
  explicit BreakableWait(const BreakSignal& brk);
  BreakableWait(const BreakableWait&) = delete;
  BreakableWait& operator=(const BreakableWait&) = delete;
  /// The thread's signal mask as it was.
  ~BreakableWait();

  /// Waits until `fd` can be read, `deadline` passes (none: no limit) or a
  /// break is requested; a signal that raises no break waits on.
  WaitOutcome Wait(int fd, std::optional<std::chrono::steady_clock::time_point> deadline);

 private:
  const BreakSignal& break_;
  sigset_t outside_{};
};

}  // namespace emuload::platform
