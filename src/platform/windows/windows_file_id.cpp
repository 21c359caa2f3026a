#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/block_files.h"
#include "platform/file_id.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_file_info.h"

namespace emuload::platform {
namespace {

/// FILETIME's 100 ns steps from 1601 to 1970.
constexpr std::int64_t kTicksTo1970 = 116'444'736'000'000'000;
constexpr std::int64_t kNsPerTick = 100;

std::int64_t NsOf(LARGE_INTEGER ticks) { return (ticks.QuadPart - kTicksTo1970) * kNsPerTick; }

FileId IdOf(const WindowsFileInfo& info) { return {info.VolumeSerial, info.FileIndex}; }

}  // namespace

Result<WindowsFileInfo> FileInfoOf(void* handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(handle, &info) == 0) {
    return LastFailure();
  }
  WindowsFileInfo file;
  file.VolumeSerial = info.dwVolumeSerialNumber;
  file.FileIndex = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  file.Size = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  FILE_BASIC_INFO times{};
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times) != 0) {
    file.WrittenNs = NsOf(times.LastWriteTime);
    file.ChangedNs = NsOf(times.ChangeTime);
  } else {
    LARGE_INTEGER written{};
    written.LowPart = info.ftLastWriteTime.dwLowDateTime;
    written.HighPart = static_cast<LONG>(info.ftLastWriteTime.dwHighDateTime);
    file.WrittenNs = NsOf(written);
    file.ChangedNs = file.WrittenNs;
  }
  return file;
}

Result<WindowsFileInfo> FileInfoOf(const std::string& path) {
  if (path == kStandardInputPath) {
    return FileInfoOf(::GetStdHandle(STD_INPUT_HANDLE));
  }
  const OwnedHandle file(::CreateFileW(WideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.Valid()) {
    return LastFailure();
  }
  return FileInfoOf(file.Get());
}

Result<FileId> FileIdOf(const std::string& path) {
  const Result<WindowsFileInfo> info = FileInfoOf(path);
  if (!info) {
    return info.Error();
  }
  return IdOf(*info);
}

Result<FileId> FileIdOf(int fd) {
  const intptr_t handle = ::_get_osfhandle(fd);
  if (handle == -1) {
    return SystemFailure(EBADF);
  }
  // The C runtime keeps the descriptor's handle as an integer.
  const Result<WindowsFileInfo> info =
      FileInfoOf(reinterpret_cast<HANDLE>(handle));  // NOLINT(performance-no-int-to-ptr)
  if (!info) {
    return info.Error();
  }
  return IdOf(*info);
}

}  // namespace emuload::platform
