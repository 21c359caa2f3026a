#include "platform/posix_block_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace emuload::platform {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;

/// Opens `name` for reading without waiting on it: a FIFO without a writer,
/// a serial line without carrier, would otherwise hold the open for good.
/// A file server's lease refuses such an open of a regular file; that file
/// is opened with the wait for the lease's break instead.
int OpenWithoutWaiting(const std::string& name) {
  const int fd = ::open(name.c_str(), kOpenFlags | O_NONBLOCK);
  if (fd >= 0 || errno != EWOULDBLOCK) {
    return fd;
  }
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return ::open(name.c_str(), kOpenFlags);
}

}  // namespace

PosixBlockFiles::~PosixBlockFiles() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

Status PosixBlockFiles::Open(const std::string& name) {
  const int fd = OpenWithoutWaiting(name);
  if (fd < 0) {
    return SystemFailure(errno);
  }
  struct stat info {};
  Status usable;
  if (::fstat(fd, &info) != 0) {
    usable = SystemFailure(errno);
  } else if (S_ISDIR(info.st_mode)) {
    usable = SystemFailure(EISDIR);
  } else if (!S_ISREG(info.st_mode)) {
    usable = Failure{"not a regular file", 0};
  } else if (const int flags = ::fcntl(fd, F_GETFL); flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    // The reads wait for their bytes, as from any file.
    usable = SystemFailure(errno);
  }
  if (!usable) {
    ::close(fd);
    return usable;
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
