#include "port/port_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/wait_notice.h"

namespace emuload::port {
namespace {

/// Its owner alone writes a lock file that a run makes.
constexpr mode_t kLockFileMode = 0644;
/// The rights to write that others than the owner must not have.
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
/// The permission bits of a mode, as a message shows them.
constexpr mode_t kModeBits = 07777;

int SetLock(int fd, int command) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // the whole file
  whole.l_pid = 0;  // as open file description locks want
  return ::fcntl(fd, command, &whole);
}

}  // namespace

Status LockPort(int fd, platform::Console& console, const std::string& waiting) {
  if (SetLock(fd, F_OFD_SETLK) == 0) {
    return {};
  }
  if (errno != EAGAIN && errno != EACCES) {
    return SystemFailure(errno);
  }
  const platform::WaitNotice notice(console, waiting);
  if (SetLock(fd, F_OFD_SETLKW) != 0) {
    return SystemFailure(errno);
  }
  return {};
}

Result<int> OpenPortLockFile(const std::string& path) {
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  for (;;) {
    int fd = ::open(path.c_str(), kFlags);
    if (fd < 0 && errno == ENOENT) {
      fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, kLockFileMode);
      if (fd < 0 && errno == EEXIST) {
        continue;
      }
    }
    if (fd < 0 && errno == ELOOP) {
      return Failure{"lock file " + path + " is a symbolic link, not a regular file; remove it", ELOOP};
    }
    if (fd < 0) {
      return SystemFailure("lock file " + path, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return Failure{"lock file " + path + " is not a regular file; remove it"};
    }
    const bool foreign_owner = info.st_uid != 0 && info.st_uid != ::geteuid();
    if (foreign_owner || (info.st_mode & kOthersWrite) != 0) {
      ::close(fd);
      std::string reason = "lock file " + path + " may be written by others than root (";
      if (foreign_owner) {
        reason += "it belongs to user " + std::to_string(info.st_uid);
      } else {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & kModeBits));
        reason += std::string("its mode is ") + mode;
      }
      reason += "), so anyone could hold the port; remove it";
      return Failure{reason, EPERM};
    }
    return fd;
  }
}

}  // namespace emuload::port
