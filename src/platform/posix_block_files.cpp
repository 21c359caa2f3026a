#include "platform/posix_block_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/kernel_files.h"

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

/// Whether the open `fd` is a regular file, which is then read with reads
/// that wait for their bytes, as from any file, or a FIFO or pipe
/// (`stream`), which is waited on with poll(2) and read without blocking.
/// A file of the kernel's interfaces is refused before anything is read
/// from it.
Status ReadyToRead(int fd, bool& stream) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return SystemFailure(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    return SystemFailure(EISDIR);
  }
  stream = S_ISFIFO(info.st_mode);
  if (stream) {
    return {};
  }
  if (!S_ISREG(info.st_mode)) {
    return Failure{"not a regular file or a pipe"};
  }
  // Some of the kernel's files wait for events (/proc/kmsg, and a read of
  // it takes the messages away from the system log), some never end.
  if (const std::string kernel = KernelFileSystemOf(fd); !kernel.empty()) {
    return Failure{"a file of the kernel's " + kernel + ", not an image file"};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return SystemFailure(errno);
  }
  return {};
}

}  // namespace

PosixBlockFiles::~PosixBlockFiles() { Close(); }

void PosixBlockFiles::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = -1;
}

Status PosixBlockFiles::Open(const std::string& name) {
  const int fd = OpenWithoutWaiting(name);
  if (fd < 0) {
    return SystemFailure(errno);
  }
  bool stream = false;
  if (Status usable = ReadyToRead(fd, stream); !usable) {
    ::close(fd);
    return usable;
  }
  if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = fd;
  stream_ = stream;
  return {};
}

Result<std::size_t> PosixBlockFiles::ReadSome(std::span<std::uint8_t> buffer) {
  for (;;) {
    if (stream_) {
      // A FIFO that no writer has opened yet reads as ended: wait for one,
      // and for its data.
      pollfd ready{fd_, POLLIN, 0};
      if (::poll(&ready, 1, -1) < 0) {
        return SystemFailure(errno);
      }
    }
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got < 0 && stream_ && errno == EAGAIN) {
      continue;
    }
    if (got < 0) {
      return SystemFailure(errno);
    }
    return static_cast<std::size_t>(got);
  }
}

bool PosixBlockFiles::Skip(std::uint64_t count) {
  if (!Size() || count > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return false;
  }
  return ::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) >= 0;
}

std::optional<std::uint64_t> PosixBlockFiles::Size() {
  struct stat info {};
  if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace emuload::platform
