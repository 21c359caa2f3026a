#pragma once

#include <cstddef>
#include <span>

#include "platform/keyboard.h"

namespace emuload::platform {

/// How many bytes after `first` belong to the same keystroke, given the
/// bytes `next` that followed it at once: the rest of an escape sequence
/// (ESC [ ... final byte, ESC O x, ESC x) or of one UTF-8 character. When
/// the keystroke may go on, it is one more than `next` holds; the reader
/// takes that byte only if it follows at once (ESC alone is a key too).
[[nodiscard]] std::size_t KeystrokeTail(unsigned char first, std::span<const unsigned char> next);

/// Reads standard input. On a terminal it switches to non-canonical input
/// without echo at the first key (Ctrl-C still sends SIGINT) and keeps that
/// until `Restore`, so keys typed between two waits are not echoed either;
/// one keystroke, however many bytes the terminal sends for it, is one key.
/// A stop (Ctrl-Z) gives the terminal back while the program is stopped and
/// takes it again when it continues. From a pipe each byte is one key.
class TerminalKeyboard final : public Keyboard {
 public:
  TerminalKeyboard() = default;
  TerminalKeyboard(const TerminalKeyboard&) = delete;
  TerminalKeyboard& operator=(const TerminalKeyboard&) = delete;
  ~TerminalKeyboard() override;

  KeyResult WaitKey() override;
  void Restore() override;
  [[nodiscard]] bool KeysAreTyped() const override;

 private:
  void EnterKeyMode();
  /// Reads the bytes that follow the first byte of a keystroke on a terminal.
  void ConsumeKeystrokeTail(unsigned char first);

  bool checked_ = false;
  bool changed_ = false;
};

}  // namespace emuload::platform
