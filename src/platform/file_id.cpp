#include "platform/file_id.h"

#include <sys/stat.h>

#include <cerrno>

namespace emuload::platform {

Result<FileId> FileIdOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return SystemFailure(errno);
  }
  return FileId{info.st_dev, info.st_ino};
}

Result<FileId> FileIdOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return SystemFailure(errno);
  }
  return FileId{info.st_dev, info.st_ino};
}

}  // namespace emuload::platform
