#include "platform/posix_block_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>

namespace emuload::platform {
namespace {

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
/// How often a wait on a pipe comes back to its caller to look for a break.
constexpr std::chrono::milliseconds kBreakLook{100};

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
  noticed_ = false;
  name_ = name;
  return {};
}

Status PosixBlockFiles::AwaitData() {
  for (;;) {
    pollfd ready{fd_, POLLIN, 0};
    const bool notice_due = !noticed_ && notices_ != nullptr;
    const int timeout = static_cast<int>(notice_due ? quiet_.count() : kBreakLook.count());
    const int answered = ::poll(&ready, 1, timeout);
    if (answered < 0) {
      return SystemFailure(errno);
    }
    if (answered > 0) {
      return {};
    }
    if (!notice_due) {
      // Back to the caller as a signal would come, so that a break that
      // came just before the wait began is seen.
      return SystemFailure(EINTR);
    }
    noticed_ = true;
    const std::string what = name_ == kStandardInputPath ? std::string("standard input") : name_;
    notices_->WriteError(what + ": no data for a second; waiting for its writer (Ctrl-C ends the wait)");
  }
}

Result<std::size_t> PosixBlockFiles::ReadSome(std::span<std::uint8_t> buffer) {
  for (;;) {
    if (stream_) {
      // A FIFO that no writer has opened yet reads as ended: wait for one.
      if (Status ready = AwaitData(); !ready) {
        return ready.Error();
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
