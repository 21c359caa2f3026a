#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace emuload::assembly {

/// The console of a run in the window: each write is handed on as it
/// comes, on the run's own thread, to be shown in the log.
class SessionConsole final : public platform::Console {
 public:
  /// Takes the bytes of a write, or one diagnostic line when `is_error`.
  using Sink = std::function<void(const std::string& bytes, bool is_error)>;
  explicit SessionConsole(Sink sink) : sink_(std::move(sink)) {}
  void Write(std::string_view bytes) override { sink_(std::string(bytes), false); }
  void WriteError(std::string_view line) override { sink_(std::string(line), true); }

 private:
  Sink sink_;
};

}  // namespace emuload::assembly
