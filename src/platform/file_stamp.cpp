#include "platform/file_stamp.h"

#include <sys/stat.h>

namespace emuload::platform {
namespace {

constexpr std::int64_t kNsPerSecond = 1'000'000'000;

std::int64_t Ns(const timespec& time) { return static_cast<std::int64_t>(time.tv_sec) * kNsPerSecond + time.tv_nsec; }

}  // namespace

FileStamp StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return {};
  }
  return {true, info.st_dev, info.st_ino, info.st_size, Ns(info.st_mtim), Ns(info.st_ctim)};
}

}  // namespace emuload::platform
