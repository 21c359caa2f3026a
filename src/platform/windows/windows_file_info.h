#pragma once

#include <optional>
#include <string>

#include "base/result.h"

namespace emuload::platform {

/// What Windows tells of a file by its handle, as the file's identity and
/// stamp read it.
struct WindowsFileInfo {
  std::uint64_t VolumeSerial = 0;
  std::uint64_t FileIndex = 0;
  std::int64_t Size = 0;
  /// Nanoseconds since 1970, in Windows' steps of 100 ns.
  std::int64_t WrittenNs = 0;
  std::int64_t ChangedNs = 0;
};

/// The information of the file that the UTF-8 `path` names (standard input
/// for `kStandardInputPath`), opened for no access at all, so that no
/// reader, writer or rename of it has to wait; a folder too.
Result<WindowsFileInfo> FileInfoOf(const std::string& path);
/// The information of the open file `handle`.
Result<WindowsFileInfo> FileInfoOf(void* handle);

}  // namespace emuload::platform
