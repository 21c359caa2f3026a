#include "platform/windows/wide_text.h"

#include <windows.h>

#include <array>
#include <cerrno>
#include <utility>

namespace emuload::platform {
namespace {

/// The Windows errors that a user meets, as the errno that names the same.
struct ErrorMatch {
  DWORD Windows;
  int Errno;
};
constexpr std::array<ErrorMatch, 21> kErrorMatches = {{
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_BUFFER_OVERFLOW, ENAMETOOLONG},
    {ERROR_INVALID_NAME, EINVAL},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OPERATION_ABORTED, EINTR},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NOT_SUPPORTED, EOPNOTSUPP},
}};

}  // namespace

std::wstring WideOf(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8Of(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int size = static_cast<int>(wide.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

int ErrnoOf(std::uint32_t error) {
  for (const ErrorMatch& match : kErrorMatches) {
    if (match.Windows == error) {
      return match.Errno;
    }
  }
  return EIO;
}

Failure LastFailure() { return SystemFailure(ErrnoOf(::GetLastError())); }

Failure LastFailure(const std::string& context) { return SystemFailure(context, ErrnoOf(::GetLastError())); }

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.Release();
  }
  return *this;
}

bool OwnedHandle::Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

void* OwnedHandle::Release() { return std::exchange(handle_, nullptr); }

void OwnedHandle::Close() {
  if (Valid()) {
    ::CloseHandle(handle_);
  }
  handle_ = nullptr;
}

}  // namespace emuload::platform
