#pragma once

#include <string_view>

namespace emuload::platform {

/// The console: the program's standard output and standard error.
/// An interface so it can be mocked out for tests.
class Console {
 public:
  virtual ~Console() = default;
  /// Shows `bytes` on standard output before returning. Never fails: a write
  /// that the system refuses (closed pipe, full disk) is passed over.
  virtual void Write(std::string_view bytes) = 0;
  /// One line of the tool's own diagnostics, given without the tool's
  /// name; on standard error it is shown after "emuload: ".
  virtual void WriteError(std::string_view line) = 0;
  /// Whether standard error shows where standard output does (both the same
  /// terminal), so a diagnostic that repeats a console line shows it twice.
  [[nodiscard]] virtual bool ErrorsShowOnTheConsole() const { return false; }
};

}  // namespace emuload::platform
