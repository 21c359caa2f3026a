#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/block_files.h"
#include "platform/break_signal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/line_sink.h"
#include "platform/program_end.h"
#include "platform/speaker.h"
#include "platform/stall_notice.h"
#include "platform/wait_notice.h"
#include "text/short_string.h"

namespace emuload::platform {

/// The devices behind the services, each behind its own interface, named
/// by what the services take from it.
struct Devices {
  Console& Output;
  Clock& Time;
  Speaker& Sound;
  Keyboard& Keys;
  BlockFiles& Files;
  BreakSignal& Break;
};

/// The services the rest of the program takes from its platform: console
/// output with the break check, waits, tones, keys, the image file and the
/// ways a run ends.
class Services final : public LineSink {
 public:
  /// `read_stall_after`: how long a read of the image file may give nothing
  /// before it is told as a wait (tests shorten it).
  explicit Services(const Devices& devices, std::chrono::milliseconds read_stall_after = WaitNotice::kDefaultDelay);

  /// Console output; each call shows its bytes at once. A pending break ends
  /// the program right after the output, with "^C" and exit code 255.
  void WriteText(const text::ShortString& value);
  void WriteText(std::string_view value);
  void WriteText(char value);
  void WriteText(unsigned value);
  /// As `WriteText`, then CR LF, in one write so a break never splits a line.
  void WriteLine(std::string_view value) override;
  void WriteMarkLine(std::string_view value) override;
  void WriteLine(const text::ShortString& value);
  void WriteLine();
  /// A mark of progress shown once what it stands for is done, which may be
  /// while later work goes on: it takes no break, so the caller takes a
  /// pending break where stopping leaves things as the marks say.
  void WriteMark(std::string_view value);

  void WaitMs(std::uint16_t ms);
  void ToneOn(std::uint16_t hz);
  void ToneOff();
  /// One keystroke, consumed unechoed. A break ends the wait (and takes
  /// effect at the next output); when no more keys can come, the run ends as
  /// a break does.
  void WaitKey();
  /// Leaves key mode: the terminal is as it was before the first key.
  void EndKeys();
  /// Whether the keys are typed at a terminal (`Keyboard::KeysAreTyped`).
  [[nodiscard]] bool KeysAreTyped() const { return devices_.Keys.KeysAreTyped(); }

  /// Reads the named file into `buffer` until it is full or the file ends,
  /// and gives the number of bytes read. A file that cannot be opened gives
  /// its failure; a read that fails once the file is open ends the program
  /// through `FatalError` at `read_site`. A break pending after the open or
  /// after any read (a slow file system answers a read long after Ctrl-C)
  /// ends the program as a break. A read that has given nothing for a second
  /// says on standard error that it waits.
  Result<std::size_t> ReadFile(const std::string& name, std::span<std::uint8_t> buffer, FaultSite read_site);
  /// Reads on from the file that `ReadFile` opened, into `buffer` until it
  /// is full or the file ends; failures as for `ReadFile`.
  std::size_t ReadMore(std::span<std::uint8_t> buffer, FaultSite read_site);
  /// As `ReadMore`, but a read that fails gives its failure, for a caller
  /// that reports it later; a break still ends the program as a break.
  Result<std::size_t> ReadOn(std::span<std::uint8_t> buffer);
  /// Moves on `count` bytes in the file that `ReadFile` opened without
  /// reading them, where it can seek (`BlockFiles::Skip`); false where not.
  bool SkipOn(std::uint64_t count) { return devices_.Files.Skip(count); }
  /// The size of the file that `ReadFile` opened, where it has one.
  [[nodiscard]] std::optional<std::uint64_t> OpenedFileSize() { return devices_.Files.Size(); }

  /// Ends the program with `code`, all output shown.
  [[noreturn]] void ExitProgram(std::uint8_t code);
  /// "Runtime error NNN at SSSS:OOOO." on standard output; ends with `number` as exit code.
  [[noreturn]] void FatalError(unsigned number, FaultSite site);
  /// One line of the tool's own diagnostics, as the console shows them
  /// (on a terminal: "emuload: " and the line on standard error).
  void ReportError(std::string_view line);
  /// Whether standard error shows on the console (one terminal for both), so
  /// a diagnostic that repeats a console line would show it twice.
  [[nodiscard]] bool ErrorsShowOnTheConsole() const { return devices_.Output.ErrorsShowOnTheConsole(); }
  /// As `ReportError`, once for the life of these services: a line that
  /// they reported before (in an earlier run of a watch) is not said again.
  void ReportErrorOnce(std::string_view line);
  /// Ends the program as a break ("^C", exit code 255) when one is pending;
  /// for places that notice a break without an output of their own.
  void EndIfBreak();
  /// Whether a break is pending, for a wait that a break ends normally.
  [[nodiscard]] bool BreakPending() const { return devices_.Break.Requested(); }
  /// Takes a pending break back once it has been acted on.
  void ClearBreak() { devices_.Break.Clear(); }

  [[nodiscard]] Clock& Time() { return devices_.Time; }

 private:
  void Output(std::string_view bytes);
  [[noreturn]] void EndAsBreak();
  /// One read of the open file, told on standard error when it waits.
  Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer);

  Devices devices_;
  std::chrono::milliseconds read_stall_after_;
  /// The lines that `ReportErrorOnce` has said.
  std::vector<std::string> reported_once_;
  /// Tells of a read of the open file that waits; made when it is opened.
  std::unique_ptr<StallNotice> read_stall_;
};

}  // namespace emuload::platform
