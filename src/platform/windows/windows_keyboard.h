#pragma once

#include <cstdint>

#include "platform/keyboard.h"
#include "platform/windows/pipe_reads.h"

namespace emuload::platform {

/// Whether a console key record is one keystroke: a key going down that is
/// not a shift, control, Alt or lock key alone, and not the second half of a
/// character beyond the Basic Multilingual Plane (which comes as two
/// records). Arrows and function keys count, though they carry no character.
[[nodiscard]] bool IsKeystroke(bool key_down, std::uint16_t virtual_key, wchar_t character);

/// Keys from standard input on Windows. On a console, its input records:
/// line input and echo are off from the first key until `Restore` (Ctrl-C
/// stays a break), and one keystroke is one key. From a pipe or a file each
/// byte is one key. A break (the event of `WindowsBreakSignal`) ends a wait.
class WindowsKeyboard final : public Keyboard {
 public:
  /// Standard input, the break's own event.
  WindowsKeyboard();
  /// Keys from `input` (a console input handle, a pipe or a file), a wait
  /// ended by `break_event`; both stay the caller's.
  WindowsKeyboard(void* input, void* break_event);
  WindowsKeyboard(const WindowsKeyboard&) = delete;
  WindowsKeyboard& operator=(const WindowsKeyboard&) = delete;
  ~WindowsKeyboard() override;

  KeyResult WaitKey() override;
  void Restore() override;

 private:
  enum class Kind { Unchecked, Console, Pipe, File };
  void EnterKeyMode();
  KeyResult WaitConsoleKey();
  KeyResult WaitPipeByte();
  KeyResult ReadFileByte();

  void* input_;
  void* break_event_;
  Kind kind_ = Kind::Unchecked;
  bool changed_ = false;
  unsigned long saved_mode_ = 0;
  BreakablePipeReader pipe_;
};

}  // namespace emuload::platform
