#pragma once

#include "assembly/system_devices.h"
#include "platform/break_signal.h"

namespace emuload::assembly {

/// The devices of a run, of the system's classes that each system's file
/// names: a clock, a speaker, image files and a file watch that a break
/// ends.
template <typename SystemClock, typename SystemSpeaker, typename SystemFiles, typename SystemWatch>
class RunDevicesOf final : public RunDevices {
 public:
  explicit RunDevicesOf(const platform::BreakSignal& brk) : watch_(brk) {}
  platform::Clock& Time() override { return clock_; }
  platform::Speaker& Sound() override { return speaker_; }
  platform::BlockFiles& Files() override { return files_; }
  void CloseFiles() override { files_.Close(); }
  platform::FileWatch& Watch() override { return watch_; }

 private:
  SystemClock clock_;
  SystemSpeaker speaker_;
  SystemFiles files_;
  SystemWatch watch_;
};

/// The terminal's devices, of the system's classes that each system's file
/// names: a console, the keys of standard input and the break.
template <typename SystemConsole, typename SystemKeyboard, typename SystemBreak>
class TerminalDevicesOf final : public TerminalDevices {
 public:
  platform::Console& Output() override { return console_; }
  platform::Keyboard& Keys() override { return keyboard_; }
  platform::BreakSignal& Break() override { return break_; }

 private:
  SystemConsole console_;
  SystemKeyboard keyboard_;
  SystemBreak break_;
};

}  // namespace emuload::assembly
