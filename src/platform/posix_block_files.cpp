#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/block_file.h"

namespace emuload::platform {

PosixBlockFiles::~PosixBlockFiles() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

int PosixBlockFiles::Open(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return errno;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return EISDIR;
  }
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
  return 0;
}

ReadResult PosixBlockFiles::Read(std::span<std::uint8_t> buffer) {
  ReadResult result;
  while (result.count < buffer.size()) {
    const ssize_t got = ::read(fd_, buffer.data() + result.count, buffer.size() - result.count);
    if (got == 0) {
      break;
    }
    if (got < 0) {
      result.error = errno;
      return result;
    }
    result.count += static_cast<std::size_t>(got);
  }
  return result;
}

}  // namespace emuload::platform
