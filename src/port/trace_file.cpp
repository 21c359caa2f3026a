#include "port/trace_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel_files.h"
#include "platform/paths.h"
#include "platform/sticky_links.h"
#include "port/device_kind.h"

namespace emuload::port {
namespace {

/// Permissions of a new trace file, before the umask.
constexpr mode_t kNewFileMode = 0666;
/// How a trace's file is opened: never waiting (a FIFO's open fails at once
/// without a reader), never becoming the controlling terminal.
constexpr int kWriteFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

constexpr const char* kTraceKinds =
    "; a trace goes into a regular file, /dev/null for none, or a FIFO that a reader holds";

/// Why the file of `info`, reached by the path descriptor `at`, cannot take
/// a trace; empty where it can. A "regular file" of the kernel's procfs or
/// sysfs is one of its values, which a write would set.
std::string RefusedKind(int at, const struct stat& info) {
  if (S_ISREG(info.st_mode)) {
    if (const std::string kernel = platform::KernelFileSystemOf(at); !kernel.empty()) {
      return "it is a file of the kernel's " + kernel + kTraceKinds;
    }
    return {};
  }
  if (S_ISFIFO(info.st_mode) || IsNullDevice(info)) {
    return {};
  }
  return "it is " + FileKindText(info, ProcDevices()) + kTraceKinds;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

/// Opens what the path descriptor `at` reaches, for writing.
int ReopenForWriting(int at, const std::string& path) {
  const int fd = ::open(("/proc/self/fd/" + std::to_string(at)).c_str(), kWriteFlags);
  if (fd < 0 && errno == ENOENT) {
    return ::open(path.c_str(), kWriteFlags);  // no /proc: the path itself, checked after
  }
  return fd;
}

/// A regular file's writes wait for their bytes, as any file's do.
Status WaitingWrites(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return SystemFailure(errno);
  }
  return {};
}

}  // namespace

Result<TraceFile> OpenTraceFile(const std::string& path, const std::function<Status(const struct stat&)>& check,
                                bool make) {
  if (Status links = platform::CheckLinksOnPath(path); !links) {
    return links.Error();
  }
  for (;;) {
    // The name itself first: a link there (made after the check, it may
    // be) is followed only once it is checked.
    int at = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat named {};
    if (at >= 0 && ::fstat(at, &named) == 0 && S_ISLNK(named.st_mode)) {
      ::close(at);
      if (Status links = platform::CheckLinksOnPath(path); !links) {
        return links.Error();
      }
      at = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    }
    if (at < 0 && errno == ENOENT && !make) {
      // Made later, once nothing refuses the run: here only whether its
      // folder takes it.
      if (::access(platform::DirectoryOf(path).c_str(), W_OK | X_OK) != 0) {
        return SystemFailure(errno);
      }
      TraceFile missing;
      missing.Missing = true;
      return missing;
    }
    if (at < 0 && errno == ENOENT) {
      // A new file: made without following a link that points nowhere.
      const int fd = ::open(path.c_str(), kWriteFlags | O_CREAT | O_EXCL, kNewFileMode);
      struct stat link {};
      if (fd < 0 && errno == EEXIST && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
        return Failure{"it is a symlink to a file that does not exist; a trace is made by its own name only", ENOENT};
      }
      if (fd < 0 && errno == EEXIST) {
        continue;  // made meanwhile: opened as it is
      }
      if (fd < 0) {
        return SystemFailure(errno);
      }
      if (Status waiting = WaitingWrites(fd); !waiting) {
        ::close(fd);
        ::unlink(path.c_str());
        return waiting.Error();
      }
      return TraceFile{fd, true, true, false};
    }
    if (at < 0) {
      return SystemFailure(errno);
    }
    struct stat checked {};
    if (::fstat(at, &checked) != 0) {
      const int error = errno;
      ::close(at);
      return SystemFailure(error);
    }
    if (Status kept = check(checked); !kept) {
      ::close(at);
      return kept.Error();
    }
    if (const std::string refused = RefusedKind(at, checked); !refused.empty()) {
      ::close(at);
      return Failure{refused, EINVAL};
    }
    const int fd = ReopenForWriting(at, path);
    const int error = errno;
    ::close(at);
    if (fd < 0 && error == ENXIO) {
      return Failure{"it is a FIFO that no one reads yet; start its reader first (a trace never waits for one)", ENXIO};
    }
    if (fd < 0) {
      return SystemFailure(error);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !SameFile(opened, checked)) {
      ::close(fd);
      return Failure{"it changed while it was opened: it is no longer the file that was checked", EAGAIN};
    }
    const bool regular = S_ISREG(opened.st_mode);
    const bool stream = S_ISFIFO(opened.st_mode);
    if (Status waiting = regular ? WaitingWrites(fd) : Status{}; !waiting) {
      ::close(fd);
      return waiting.Error();
    }
    return TraceFile{fd, false, regular, stream};
  }
}

bool WaitForRoom(int fd, std::int64_t timeout_ms) {
  pollfd ready{fd, POLLOUT, 0};
  const int got = ::poll(&ready, 1, static_cast<int>(timeout_ms));
  // A failure (other than a signal) is the write's to tell.
  return got > 0 || (got < 0 && errno != EINTR);
}

}  // namespace emuload::port
