#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/block_file.h"
#include "platform/break_signal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/speaker.h"
#include "text/short_string.h"

namespace emuload::platform {

/// The devices behind the services, each behind its own interface.
struct Devices {
  Console& console;
  Clock& clock;
  Speaker& speaker;
  Keyboard& keyboard;
  BlockFiles& files;
  BreakSignal& break_signal;
};

/// The services the rest of the program takes from its platform: console
/// output with the break check, waits, tones, keys, the argument list, the
/// image file and the ways a run ends.
class Services {
 public:
  /// `arguments` are the words after the program name.
  Services(const Devices& devices, std::vector<std::string> arguments);

  /// Console output; each call shows its bytes at once. A pending break ends
  /// the program right after the output, with "^C" and exit code 255.
  void WriteText(const text::ShortString& value);
  void WriteText(std::string_view value);
  void WriteText(char value);
  void WriteText(unsigned value);
  /// As `WriteText`, then CR LF.
  void WriteLine(const text::ShortString& value);
  void WriteLine(std::string_view value);
  void WriteLine();

  void WaitMs(std::uint16_t ms);
  void ToneOn(std::uint16_t hz);
  void ToneOff();
  /// One keystroke, consumed unechoed. A break ends the wait (and takes
  /// effect at the next output); when no more keys can come, the run ends as
  /// a break does.
  void WaitKey();
  /// Leaves key mode: the terminal is as it was before the first key.
  void EndKeys();

  [[nodiscard]] unsigned ArgCount() const;
  /// The argument at `index` (from 1) as a ShortString; empty beyond the count.
  [[nodiscard]] text::ShortString ArgText(unsigned index) const;
  /// The whole argument at `index`, however long, for use as a file name.
  [[nodiscard]] const std::string& ArgWhole(unsigned index) const;

  /// Opens the image file; a refused open leaves its error number pending.
  void OpenBlockFile(const std::string& name);
  /// The pending error number (0 for none), which is reset to 0.
  int TakeIoResult();
  /// Reads up to `buffer.size()` bytes; a failed read ends the program through `FatalError`.
  std::size_t ReadBlock(std::span<std::uint8_t> buffer);

  /// Ends the program with `code`, all output shown.
  [[noreturn]] void ExitProgram(std::uint8_t code);
  /// "Runtime error NNN at SSSS:OOOO." on standard output; ends with `number` as exit code.
  [[noreturn]] void FatalError(unsigned number, FaultSite site);
  /// One line of the tool's own diagnostics on standard error ("emuload: ...").
  void ReportError(std::string_view line);
  /// Ends the program as a break ("^C", exit code 255) when one is pending;
  /// for places that notice a break without an output of their own.
  void EndIfBreak();

  [[nodiscard]] Clock& clock() { return devices_.clock; }

 private:
  void Output(std::string_view bytes);
  [[noreturn]] void EndAsBreak();

  Devices devices_;
  std::vector<std::string> arguments_;
  int pending_io_result_ = 0;
};

}  // namespace emuload::platform
