#pragma once

#include "platform/console.h"

namespace emuload::platform {

/// Writes with write(2) straight to file descriptors 1 and 2.
class PosixConsole final : public Console {
 public:
  void Write(std::string_view bytes) override;
  void WriteError(std::string_view line) override;
};

}  // namespace emuload::platform
