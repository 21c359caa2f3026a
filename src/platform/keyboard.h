#pragma once

namespace emuload::platform {

/// What a wait for one keystroke came to.
enum class KeyResult {
  Key,          ///< one keystroke was read and consumed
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
  /// Whether the keys come from a person at a terminal, who may need to be
  /// told which key does what; not from a pipe or a file.
  [[nodiscard]] virtual bool KeysAreTyped() const { return false; }
};

}  // namespace emuload::platform
