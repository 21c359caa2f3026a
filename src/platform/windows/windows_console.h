#pragma once

#include <string>

#include "platform/console.h"

namespace emuload::platform {

/// Standard output and standard error on Windows. To a console the text is
/// written as UTF-16 (WriteConsoleW), so a name outside the console's code
/// page shows as it is; to a file or a pipe the bytes go as they are, never
/// a CR added before an LF.
class WindowsConsole final : public Console {
 public:
  /// Looks once at where the two handles lead.
  WindowsConsole();
  void Write(std::string_view bytes) override;
  void WriteError(std::string_view line) override;
  /// Both handles lead to the console.
  [[nodiscard]] bool ErrorsShowOnTheConsole() const override { return out_on_console_ && err_on_console_; }

 private:
  /// Where one handle's bytes go, and the start of a UTF-8 character that
  /// the last write to the console cut off.
  struct Stream {
    void* Handle;
    bool OnConsole;
    std::string Pending;
  };
  static void WriteTo(Stream& stream, std::string_view bytes);

  bool out_on_console_;
  bool err_on_console_;
  Stream out_;
  Stream err_;
};

/// How many bytes at the end of `bytes` begin a UTF-8 character that is not
/// complete there (0 to 3), to be written with the bytes that follow.
[[nodiscard]] std::size_t CutUtf8Tail(std::string_view bytes);

}  // namespace emuload::platform
