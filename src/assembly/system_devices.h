#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/block_files.h"
#include "platform/break_signal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_watch.h"
#include "platform/keyboard.h"
#include "platform/speaker.h"

namespace emuload::assembly {

/// The system's own devices of one run: its clock, speaker, image files and
/// file watch. Each system builds them in one file of its own (the only
/// place that names the system's classes), which CMake picks.
class RunDevices {
 public:
  virtual ~RunDevices() = default;
  virtual platform::Clock& Time() = 0;
  virtual platform::Speaker& Sound() = 0;
  virtual platform::BlockFiles& Files() = 0;
  /// Closes the image file that `Files` opened, if it is still open.
  virtual void CloseFiles() = 0;
  virtual platform::FileWatch& Watch() = 0;
};

/// The devices of a run, the watch's waits ended by `brk`.
[[nodiscard]] std::unique_ptr<RunDevices> MakeRunDevices(const platform::BreakSignal& brk);

/// The command line's front end on this system: the console, the keys of
/// standard input and the break that Ctrl-C raises.
class TerminalDevices {
 public:
  virtual ~TerminalDevices() = default;
  virtual platform::Console& Output() = 0;
  virtual platform::Keyboard& Keys() = 0;
  virtual platform::BreakSignal& Break() = 0;
};

/// Makes the process ready before anything else is opened (no file may take
/// a standard stream's place; the break's handlers in place) and gives the
/// terminal's devices.
[[nodiscard]] std::unique_ptr<TerminalDevices> PrepareTerminal();

/// The words after the program's name, as UTF-8.
[[nodiscard]] std::vector<std::string> ProgramWords(int argc, char** argv);

/// The environment variable `name`, as UTF-8; nothing where it is unset.
[[nodiscard]] std::optional<std::string> EnvironmentValue(const char* name);

}  // namespace emuload::assembly
