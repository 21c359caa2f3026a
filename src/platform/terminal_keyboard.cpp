#include "platform/terminal_keyboard.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

namespace emuload::platform {
namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kCsiIntroducer = '[';
constexpr unsigned char kSs3Introducer = 'O';
/// A CSI sequence ends with a byte from '@' to '~'.
constexpr unsigned char kCsiFinalFirst = 0x40;
constexpr unsigned char kCsiFinalLast = 0x7E;
/// How long the rest of a keystroke may take to follow its first byte: a
/// terminal sends the bytes of one key together.
constexpr int kKeystrokeGapMs = 30;
/// The longest keystroke read as one key (long CSI sequences are cut there).
constexpr std::size_t kMaxKeystroke = 16;

/// The terminal as it was, and as key mode sets it; the stop and continue
/// handlers switch between them, so they live outside any object.
termios saved_modes{};
termios key_modes{};
volatile std::sig_atomic_t key_mode_on = 0;

void OnContinue(int /*signal*/) {
  const int saved_errno = errno;
  if (key_mode_on != 0) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &key_modes);
  }
  errno = saved_errno;
}

/// Ctrl-Z: the terminal goes back to normal for the shell, the process
/// stops as it would by default, and key mode returns when it continues.
void OnStop(int signal_number) {
  const int saved_errno = errno;
  if (key_mode_on != 0) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  struct sigaction ours {};
  ::sigaction(signal_number, &fallback, &ours);
  sigset_t stop_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &stop_set, nullptr);
  ::raise(signal_number);
  // Continued: take the handler and the key mode back.
  ::sigaction(signal_number, &ours, nullptr);
  OnContinue(SIGCONT);
  errno = saved_errno;
}

void InstallStopHandlers(bool ours) {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = ours ? OnStop : SIG_DFL;
  ::sigaction(SIGTSTP, &action, nullptr);
  action.sa_handler = ours ? OnContinue : SIG_DFL;
  ::sigaction(SIGCONT, &action, nullptr);
}

bool IsCsiFinal(unsigned char byte) { return byte >= kCsiFinalFirst && byte <= kCsiFinalLast; }

/// Continuation bytes after a UTF-8 lead byte: 1 for 0xC0-0xDF, 2 for
/// 0xE0-0xEF, 3 for 0xF0-0xF7; none for anything else.
std::size_t Utf8Continuations(unsigned char lead) {
  constexpr unsigned char kTwoByteLead = 0xC0;
  constexpr unsigned char kThreeByteLead = 0xE0;
  constexpr unsigned char kFourByteLead = 0xF0;
  constexpr unsigned char kPastLeads = 0xF8;
  if (lead >= kFourByteLead && lead < kPastLeads) {
    return 3;
  }
  if (lead >= kThreeByteLead && lead < kFourByteLead) {
    return 2;
  }
  if (lead >= kTwoByteLead && lead < kThreeByteLead) {
    return 1;
  }
  return 0;
}

/// Waits up to the keystroke gap for a byte on standard input.
bool ByteFollows() {
  pollfd in{STDIN_FILENO, POLLIN, 0};
  return ::poll(&in, 1, kKeystrokeGapMs) == 1 && (in.revents & POLLIN) != 0;
}

}  // namespace

std::size_t KeystrokeTail(unsigned char first, std::span<const unsigned char> next) {
  if (first != kEscape) {
    return Utf8Continuations(first);
  }
  if (next.empty()) {
    return 1;  // ESC alone, unless a byte follows at once
  }
  if (next[0] == kSs3Introducer) {
    return 2;  // ESC O x: F1-F4 and the keypad on many terminals
  }
  if (next[0] != kCsiIntroducer) {
    return 1;  // ESC x: Alt with a key
  }
  for (std::size_t i = 1; i < next.size(); ++i) {
    if (IsCsiFinal(next[i])) {
      return i + 1;
    }
  }
  return next.size() + 1;  // the final byte is still to come
}

TerminalKeyboard::~TerminalKeyboard() { Restore(); }

void TerminalKeyboard::EnterKeyMode() {
  checked_ = true;
  if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &saved_modes) != 0) {
    return;
  }
  key_modes = saved_modes;
  key_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  key_modes.c_lflag |= ISIG;  // Ctrl-C stays a break
  key_modes.c_cc[VMIN] = 1;
  key_modes.c_cc[VTIME] = 0;
  // TCSANOW keeps keys that were typed ahead.
  changed_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &key_modes) == 0;
  if (changed_) {
    key_mode_on = 1;
    InstallStopHandlers(true);
  }
}

void TerminalKeyboard::ConsumeKeystrokeTail(unsigned char first) {
  std::array<unsigned char, kMaxKeystroke> tail{};
  std::size_t have = 0;
  // Reads one byte at a time while the keystroke says more belong to it and
  // they come at once; a key pressed later is the next keystroke.
  while (have < tail.size() && KeystrokeTail(first, std::span(tail.data(), have)) > have && ByteFollows()) {
    if (::read(STDIN_FILENO, &tail[have], 1) != 1) {
      break;
    }
    ++have;
  }
}

KeyResult TerminalKeyboard::WaitKey() {
  if (!checked_) {
    EnterKeyMode();
  }
  unsigned char key = 0;
  const ssize_t got = ::read(STDIN_FILENO, &key, 1);
  if (got == 1) {
    if (changed_) {
      ConsumeKeystrokeTail(key);
    }
    return KeyResult::Key;
  }
  if (got < 0 && errno == EINTR) {
    return KeyResult::Interrupted;
  }
  return KeyResult::EndOfInput;
}

bool TerminalKeyboard::KeysAreTyped() const { return ::isatty(STDIN_FILENO) != 0; }

void TerminalKeyboard::Restore() {
  if (changed_) {
    key_mode_on = 0;
    InstallStopHandlers(false);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    changed_ = false;
  }
  checked_ = false;
}

}  // namespace emuload::platform
