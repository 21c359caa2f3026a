#include "port/port_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/wait_notice.h"

namespace emuload::port {
namespace {

/// Its owner alone opens a lock file that a run makes: whoever may open it
/// for reading could take a read lock, which keeps every run from the port.
constexpr mode_t kLockFileMode = 0600;
/// The rights to read that others than the owner must not have.
constexpr mode_t kOthersRead = S_IRGRP | S_IROTH;
/// What the names of emuload's programs begin with.
constexpr std::string_view kProgramName = "emuload";
/// Its owner alone writes in the folder of the lock files that a run makes.
constexpr mode_t kLockFolderMode = 0755;
/// The rights to write that others than the owner must not have.
constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;
/// The permission bits of a mode, as a message shows them.
constexpr mode_t kModeBits = 07777;

/// "its mode is 0777", as a refusal names a mode.
std::string ModeText(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & kModeBits));
  return std::string("its mode is ") + text;
}

/// Why a lock file or folder of `info` could be written by others than root
/// or this user; empty where it cannot.
std::string ForeignWriters(const struct stat& info) {
  if (info.st_uid != 0 && info.st_uid != ::geteuid()) {
    return "it belongs to user " + std::to_string(info.st_uid);
  }
  if ((info.st_mode & kOthersWrite) != 0) {
    return ModeText(info.st_mode);
  }
  return {};
}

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

Status LockPort(int fd, platform::Console& console, const std::string& waiting, const std::string& port) {
  if (SetLock(fd, F_OFD_SETLK) == 0) {
    return {};
  }
  if (errno != EAGAIN && errno != EACCES) {
    return SystemFailure(errno);
  }
  std::string notice_line = waiting;
  if (const std::optional<LockHolder> holder = LockHolderOf(fd); holder && !holder->Emuload) {
    notice_line = "waiting for " + port + ", whose lock is held by process " + std::to_string(holder->Pid) + " (" +
                  holder->Name + "), which is not a run of emuload";
  }
  const platform::WaitNotice notice(console, notice_line);
  if (SetLock(fd, F_OFD_SETLKW) != 0) {
    return SystemFailure(errno);
  }
  return {};
}

std::optional<LockHolder> LockHolderOf(int fd) {
  struct stat locked {};
  if (::fstat(fd, &locked) != 0) {
    return std::nullopt;
  }
  // How /proc/PID/fdinfo/N names the file of a lock: "MAJOR:MINOR:INODE",
  // the device's numbers in hexadecimal.
  char file[64];
  std::snprintf(file, sizeof file, " %02x:%02x:%lu ", major(locked.st_dev), minor(locked.st_dev),
                static_cast<unsigned long>(locked.st_ino));
  const std::string self = std::to_string(::getpid());
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) {
    return std::nullopt;
  }
  std::optional<LockHolder> holder;
  while (const dirent* process = ::readdir(processes)) {
    const std::string pid = process->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) {
      continue;
    }
    const std::string fds = "/proc/" + pid + "/fd";
    DIR* open_files = ::opendir(fds.c_str());
    if (open_files == nullptr) {
      continue;
    }
    while (const dirent* entry = ::readdir(open_files)) {
      struct stat info {};
      if (entry->d_name[0] == '.' || ::stat((fds + "/" + entry->d_name).c_str(), &info) != 0 ||
          info.st_dev != locked.st_dev || info.st_ino != locked.st_ino) {
        continue;
      }
      std::ifstream fdinfo("/proc/" + pid + "/fdinfo/" + entry->d_name);
      for (std::string line; std::getline(fdinfo, line);) {
        if (line.starts_with("lock:") && (line + " ").find(file) != std::string::npos) {
          std::ifstream comm("/proc/" + pid + "/comm");
          std::string name;
          std::getline(comm, name);
          holder = LockHolder{std::stoi(pid), name, name.starts_with(kProgramName)};
          break;
        }
      }
      if (holder) {
        break;
      }
    }
    ::closedir(open_files);
    if (holder) {
      break;
    }
  }
  ::closedir(processes);
  return holder;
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
    if (const std::string writers = ForeignWriters(info); !writers.empty()) {
      ::close(fd);
      std::string reason = "lock file " + path;
      reason += " may be written by others than root (";
      reason += writers;
      reason += "), so anyone could hold the port; remove it";
      return Failure{reason, EPERM};
    }
    // Whoever may open it could hold a read lock: others may not, from now on.
    if ((info.st_mode & kOthersRead) != 0 && ::fchmod(fd, kLockFileMode) != 0) {
      const int error = errno;
      ::close(fd);
      return SystemFailure("lock file " + path + ": others may read it and its mode cannot be made 0600", error);
    }
    return fd;
  }
}

Status MakePortLockFolder(const std::string& path) {
  if (::mkdir(path.c_str(), kLockFolderMode) != 0 && errno != EEXIST) {
    const int error = errno;
    Failure failed = SystemFailure("lock folder " + path, error);
    if (error == EACCES || error == EPERM) {
      failed.Reason += " (a run as root makes it; or: sudo install -d -m 0755 ";
      failed.Reason += path;
      failed.Reason += ")";
    }
    return failed;
  }
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return SystemFailure("lock folder " + path, errno);
  }
  if (S_ISLNK(info.st_mode)) {
    return Failure{"lock folder " + path + " is a symbolic link, not a folder; remove it", ELOOP};
  }
  if (!S_ISDIR(info.st_mode)) {
    return Failure{"lock folder " + path + " is not a folder; remove it", ENOTDIR};
  }
  if (const std::string writers = ForeignWriters(info); !writers.empty()) {
    return Failure{"lock folder " + path + " may be written by others than root (" + writers +
                       "), so anyone could make a port's lock file first; remove it",
                   EPERM};
  }
  return {};
}

}  // namespace emuload::port
