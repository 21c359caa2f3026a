#include <unistd.h>

#include <cerrno>

#include "platform/keyboard.h"

namespace emuload::platform {

TerminalKeyboard::~TerminalKeyboard() { Restore(); }

void TerminalKeyboard::EnterKeyMode() {
  checked_ = true;
  if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &saved_) != 0) {
    return;
  }
  termios keys = saved_;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_lflag |= ISIG;  // Ctrl-C stays a break
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  // TCSANOW keeps keys that were typed ahead.
  changed_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &keys) == 0;
}

KeyResult TerminalKeyboard::WaitKey() {
  if (!checked_) {
    EnterKeyMode();
  }
  unsigned char key = 0;
  const ssize_t got = ::read(STDIN_FILENO, &key, 1);
  if (got == 1) {
    return KeyResult::Key;
  }
  if (got < 0 && errno == EINTR) {
    return KeyResult::Interrupted;
  }
  return KeyResult::EndOfInput;
}

void TerminalKeyboard::Restore() {
  if (changed_) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    changed_ = false;
  }
  checked_ = false;
}

}  // namespace emuload::platform
