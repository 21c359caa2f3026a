#include "platform/windows/windows_keyboard.h"

#include <windows.h>

#include <array>
#include <cerrno>

#include "platform/windows/pipe_reads.h"
#include "platform/windows/windows_break_signal.h"

namespace emuload::platform {
namespace {

/// Keys that only change what another key means.
constexpr std::array<std::uint16_t, 11> kModifierKeys = {
    VK_SHIFT,    VK_CONTROL, VK_MENU,  VK_LSHIFT,  VK_RSHIFT,  VK_LCONTROL,
    VK_RCONTROL, VK_LMENU,   VK_RMENU, VK_CAPITAL, VK_NUMLOCK,
};
constexpr wchar_t kLowSurrogateFirst = 0xDC00;
constexpr wchar_t kLowSurrogateLast = 0xDFFF;

}  // namespace

bool IsKeystroke(bool key_down, std::uint16_t virtual_key, wchar_t character) {
  if (!key_down || virtual_key == VK_SCROLL) {
    return false;
  }
  for (const std::uint16_t modifier : kModifierKeys) {
    if (virtual_key == modifier) {
      return false;
    }
  }
  return character < kLowSurrogateFirst || character > kLowSurrogateLast;
}

WindowsKeyboard::WindowsKeyboard() : WindowsKeyboard(::GetStdHandle(STD_INPUT_HANDLE), BreakEvent()) {}

WindowsKeyboard::WindowsKeyboard(void* input, void* break_event) : input_(input), break_event_(break_event) {}

WindowsKeyboard::~WindowsKeyboard() { Restore(); }

void WindowsKeyboard::EnterKeyMode() {
  DWORD mode = 0;
  if (::GetConsoleMode(input_, &mode) != 0) {
    kind_ = Kind::Console;
    saved_mode_ = mode;
    // Processed input stays: Ctrl-C is still a break, not a key. Without
    // virtual terminal input, an arrow is one record, not ESC [ A.
    const DWORD key_mode =
        (mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT)) |
        ENABLE_PROCESSED_INPUT;
    changed_ = ::SetConsoleMode(input_, key_mode) != 0;
    return;
  }
  kind_ = ::GetFileType(input_) == FILE_TYPE_PIPE ? Kind::Pipe : Kind::File;
}

KeyResult WindowsKeyboard::WaitConsoleKey() {
  const std::array<HANDLE, 2> handles = {break_event_, input_};
  for (;;) {
    const DWORD woke = ::WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
    if (woke == WAIT_OBJECT_0) {
      return KeyResult::Interrupted;
    }
    if (woke != WAIT_OBJECT_0 + 1) {
      return KeyResult::EndOfInput;
    }
    INPUT_RECORD record{};
    DWORD got = 0;
    if (::ReadConsoleInputW(input_, &record, 1, &got) == 0) {
      return KeyResult::EndOfInput;
    }
    if (got == 1 && record.EventType == KEY_EVENT &&
        IsKeystroke(record.Event.KeyEvent.bKeyDown != 0, record.Event.KeyEvent.wVirtualKeyCode,
                    record.Event.KeyEvent.uChar.UnicodeChar)) {
      return KeyResult::Key;
    }
  }
}

KeyResult WindowsKeyboard::WaitPipeByte() {
  unsigned char key = 0;
  const Result<std::size_t> got = pipe_.Read(input_, &key, 1, break_event_);
  if (got && *got == 1) {
    return KeyResult::Key;
  }
  if (!got && got.Error().ErrorNumber == EINTR) {
    return KeyResult::Interrupted;
  }
  return KeyResult::EndOfInput;
}

KeyResult WindowsKeyboard::ReadFileByte() {
  unsigned char key = 0;
  DWORD got = 0;
  if (::ReadFile(input_, &key, 1, &got, nullptr) != 0 && got == 1) {
    return KeyResult::Key;
  }
  return KeyResult::EndOfInput;
}

KeyResult WindowsKeyboard::WaitKey() {
  if (kind_ == Kind::Unchecked) {
    EnterKeyMode();
  }
  if (::WaitForSingleObject(break_event_, 0) == WAIT_OBJECT_0) {
    return KeyResult::Interrupted;
  }
  switch (kind_) {
    case Kind::Console:
      return WaitConsoleKey();
    case Kind::Pipe:
      return WaitPipeByte();
    case Kind::File:
    case Kind::Unchecked:
      break;
  }
  return ReadFileByte();
}

void WindowsKeyboard::Restore() {
  if (changed_) {
    ::SetConsoleMode(input_, saved_mode_);
    changed_ = false;
  }
  kind_ = Kind::Unchecked;
}

}  // namespace emuload::platform
