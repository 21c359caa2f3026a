#pragma once

#include "platform/console.h"

namespace emuload::platform {

/// Writes with write(2) straight to file descriptors 1 and 2.
class PosixConsole final : public Console {
 public:
  /// Looks once at where descriptors 1 and 2 lead.
  PosixConsole();
  void Write(std::string_view bytes) override;
  void WriteError(std::string_view line) override;
  /// Both descriptors lead to the same terminal (device and inode).
  [[nodiscard]] bool ErrorsShowOnTheConsole() const override { return one_terminal_; }

 private:
  bool one_terminal_;
};

}  // namespace emuload::platform
