#include "platform/file_stamp.h"
#include "platform/windows/windows_file_info.h"

namespace emuload::platform {

// The times in Windows' own steps of 100 ns: a save within the same
// second as the last one still shows.
FileStamp StampOf(const std::string& path) {
  const Result<WindowsFileInfo> info = FileInfoOf(path);
  if (!info) {
    return {};
  }
  return {true, info->VolumeSerial, info->FileIndex, info->Size, info->WrittenNs, info->ChangedNs};
}

}  // namespace emuload::platform
