#pragma once

#include <string_view>

namespace emuload::platform {

/// Somewhere whole lines of console output go. An interface so a caller
/// that only prints lines need not know the rest of the services.
class LineSink {
 public:
  virtual ~LineSink() = default;
  /// Shows `text` and a line end before returning.
  virtual void WriteLine(std::string_view text) = 0;
  /// As `WriteLine`, for a line that tells of something done and may come
  /// while later work goes on: it takes no break, so the caller takes a
  /// pending break where stopping leaves things as the lines say.
  virtual void WriteMarkLine(std::string_view text) { WriteLine(text); }
};

}  // namespace emuload::platform
