#pragma once

#include "platform/break_signal.h"

namespace emuload::platform {

/// The break on Windows: the console's control handler of
/// `InstallBreakHandler` (Ctrl-C, Ctrl-Break, the console window closed,
/// the user logging off, the machine shutting down) raises it. Besides the
/// flag it sets an event that every wait waits on too, so a break ends a
/// wait for a key, for a pipe's data, for the memory file's lock or for the
/// watch, and none is lost between looking at the flag and blocking.
class WindowsBreakSignal final : public BreakSignal {
 public:
  [[nodiscard]] bool Requested() const override;
  void Clear() override;
};

/// Puts the control handler in place. For a closed window, a log-off or a
/// shutdown, after which Windows ends the process as soon as the handler
/// returns, the handler holds on (a few seconds at most, as Windows allows)
/// until the program has ended the run and left the board and the console
/// in a known state.
void InstallBreakHandler();

/// What the control handler does with the console's event `type`
/// (CTRL_C_EVENT and its kin): whether it was one of the break's.
bool HandleConsoleControl(unsigned long type);

/// Raises the break as the handler does (also for tests).
void RaiseBreak();

/// The event that a break sets and `Clear` resets (manual reset), for
/// `WaitForMultipleObjects`; made at the first call.
[[nodiscard]] void* BreakEvent();

}  // namespace emuload::platform
