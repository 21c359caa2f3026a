#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace emuload::platform {

/// UTF-8, as the program holds every name and text, in the UTF-16 of
/// Windows' wide-character calls, so that a name outside the ANSI code page
/// opens. Bytes that are no UTF-8 become U+FFFD.
[[nodiscard]] std::wstring WideOf(std::string_view utf8);
/// UTF-16 from Windows as UTF-8.
[[nodiscard]] std::string Utf8Of(std::wstring_view wide);

/// The errno value that stands for the Windows error `error` (GetLastError),
/// so that a failure reads as on Linux; EIO for one without a match.
[[nodiscard]] int ErrnoOf(std::uint32_t error);
/// `SystemFailure` of the calling thread's last Windows error.
[[nodiscard]] Failure LastFailure();
/// As `LastFailure`, with `context` and ": " before the reason.
[[nodiscard]] Failure LastFailure(const std::string& context);

/// A Windows handle closed when the object goes.
class OwnedHandle {
 public:
  OwnedHandle() = default;
  explicit OwnedHandle(void* handle) : handle_(handle) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.Release()) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept;
  ~OwnedHandle() { Close(); }

  /// Whether it holds a handle (neither null nor INVALID_HANDLE_VALUE).
  [[nodiscard]] bool Valid() const;
  [[nodiscard]] void* Get() const { return handle_; }
  void* Release();
  void Close();

 private:
  void* handle_ = nullptr;
};

}  // namespace emuload::platform
