#pragma once

#include <termios.h>

namespace emuload::platform {

/// What a wait for one keystroke came to.
enum class KeyResult {
  Key,          ///< one byte was read and consumed
  Interrupted,  ///< a signal (Ctrl-C) ended the wait
  EndOfInput,   ///< standard input can give no more keys
};

/// Keystrokes from standard input. An interface so it can be mocked out for tests.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  /// Waits, without a time limit, for one keystroke and consumes it unechoed.
  virtual KeyResult WaitKey() = 0;
  /// Gives the terminal back as it was before the first `WaitKey`.
  virtual void Restore() = 0;
};

/// Reads standard input one byte at a time. On a terminal it switches to
/// non-canonical input without echo at the first key (Ctrl-C still sends
/// SIGINT) and keeps that until `Restore`, so keys typed between two waits
/// are not echoed either.
class TerminalKeyboard final : public Keyboard {
 public:
  TerminalKeyboard() = default;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;
  ~TerminalKeyboard() override;

  KeyResult WaitKey() override;
  void Restore() override;

 private:
  void EnterKeyMode();

  bool checked_ = false;
  bool changed_ = false;
  termios saved_{};
};

}  // namespace emuload::platform
