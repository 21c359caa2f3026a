#include "platform/posix_block_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace emuload::platform {

PosixBlockFiles::~PosixBlockFiles() { Close(); }

void PosixBlockFiles::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = -1;
}

Status PosixBlockFiles::Open(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return SystemFailure(errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    return SystemFailure(EISDIR);
  }
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
  return {};
}

Result<std::size_t> PosixBlockFiles::ReadSome(std::span<std::uint8_t> buffer) {
  const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
  if (got < 0) {
    return SystemFailure(errno);
  }
  return static_cast<std::size_t>(got);
}

}  // namespace emuload::platform
