#include "platform/windows/windows_block_files.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "platform/windows/pipe_reads.h"
#include "platform/windows/windows_break_signal.h"

namespace emuload::platform {
namespace {

/// The most that one ReadFile call is asked for.
constexpr std::size_t kMostPerRead = std::size_t{1} << 30;
/// Others may read, write, rename and remove the file while it is read, as
/// on Linux.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

/// Standard input, on a handle of its own: a file from its start (with a
/// position of its own), a pipe as that pipe.
HANDLE OpenStandardInput() {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    ::SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
  }
  if (::GetFileType(input) == FILE_TYPE_DISK) {
    const HANDLE file = ::ReOpenFile(input, GENERIC_READ, kShareAll, 0);
    if (file != INVALID_HANDLE_VALUE) {
      return file;
    }
  }
  HANDLE own = INVALID_HANDLE_VALUE;
  if (::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS) ==
      0) {
    return INVALID_HANDLE_VALUE;
  }
  if (::GetFileType(own) == FILE_TYPE_DISK) {
    LARGE_INTEGER start{};
    ::SetFilePointerEx(own, start, nullptr, FILE_BEGIN);
  }
  return own;
}

}  // namespace

WindowsBlockFiles::WindowsBlockFiles() : WindowsBlockFiles(BreakEvent()) {}

Status WindowsBlockFiles::Open(const std::string& name) {
  OwnedHandle file;
  if (name == kStandardInputPath) {
    file = OwnedHandle(OpenStandardInput());
  } else {
    const std::wstring wide = WideOf(name);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return SystemFailure(EISDIR);
    }
    file = OwnedHandle(
        ::CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  if (!file.Valid()) {
    return LastFailure();
  }
  const DWORD type = ::GetFileType(file.Get());
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    return Failure{"not a regular file or a pipe"};
  }
  file_ = std::move(file);
  stream_ = type == FILE_TYPE_PIPE;
  pipe_.Reset();
  return {};
}

Result<std::size_t> WindowsBlockFiles::ReadSome(std::span<std::uint8_t> buffer) {
  if (!file_.Valid()) {
    return SystemFailure(EBADF);
  }
  if (buffer.empty()) {
    return std::size_t{0};
  }
  if (stream_) {
    return pipe_.Read(file_.Get(), buffer.data(), buffer.size(), break_event_);
  }
  DWORD got = 0;
  const auto size = static_cast<DWORD>(std::min(buffer.size(), kMostPerRead));
  if (::ReadFile(file_.Get(), buffer.data(), size, &got, nullptr) == 0) {
    return LastFailure();
  }
  return static_cast<std::size_t>(got);
}

bool WindowsBlockFiles::Skip(std::uint64_t count) {
  if (!Size() || count > static_cast<std::uint64_t>(INT64_MAX)) {
    return false;
  }
  LARGE_INTEGER distance{};
  distance.QuadPart = static_cast<LONGLONG>(count);
  return ::SetFilePointerEx(file_.Get(), distance, nullptr, FILE_CURRENT) != 0;
}

std::optional<std::uint64_t> WindowsBlockFiles::Size() {
  LARGE_INTEGER size{};
  if (!file_.Valid() || stream_ || ::GetFileSizeEx(file_.Get(), &size) == 0) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

}  // namespace emuload::platform
