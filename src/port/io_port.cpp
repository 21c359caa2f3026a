#include "port/io_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define EMULOAD_HAS_PORT_IO 1
#else
#define EMULOAD_HAS_PORT_IO 0
#endif

namespace emuload::port {
namespace {

/// Registers from the base address: data, status, control.
constexpr unsigned long kRegisterCount = 3;
/// Anyone may take the lock, before the umask.
constexpr mode_t kLockFileMode = 0666;

std::string Hex(unsigned base) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", base);
  return text;
}

std::string DeviceName(unsigned base) { return "io:" + Hex(base); }

/// The lock file for one base address, under /run/lock when it is there.
std::string LockPath(unsigned base) {
  std::string dir = "/run/lock";
  if (::access(dir.c_str(), W_OK) != 0) {
    const char* tmp = std::getenv("TMPDIR");
    dir = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  }
  return dir + "/emuload-port-" + Hex(base) + ".lock";
}

}  // namespace

Result<std::unique_ptr<IoPort>> IoPort::Open(unsigned base) {
#if EMULOAD_HAS_PORT_IO
  const std::string lock_path = LockPath(base);
  // Read-only is enough for flock, so a lock file that another user made
  // serves everyone; it is made only when missing, since opening another
  // user's file with O_CREAT in a sticky directory may be refused.
  int lock_fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (lock_fd < 0 && errno == ENOENT) {
    lock_fd = ::open(lock_path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, kLockFileMode);
    if (lock_fd < 0 && errno == EEXIST) {
      lock_fd = ::open(lock_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    }
  }
  if (lock_fd < 0) {
    return SystemFailure(DeviceName(base) + ": lock file " + lock_path, errno);
  }
  // Waits while another run holds the port, as ppdev's claim does; a break
  // ends the wait with EINTR.
  if (::flock(lock_fd, LOCK_EX) != 0) {
    const int error = errno;
    ::close(lock_fd);
    return SystemFailure(DeviceName(base) + ": lock file " + lock_path, error);
  }
  if (::ioperm(base, kRegisterCount, 1) != 0) {
    const int error = errno;
    ::close(lock_fd);
    return SystemFailure(DeviceName(base), error);
  }
  return std::unique_ptr<IoPort>(new IoPort(base, lock_fd));
#else
  return Failure{DeviceName(base) + ": direct port I/O needs an x86 PC", 0};
#endif
}

IoPort::~IoPort() { ::close(lock_fd_); }

void IoPort::Write(link::PortRegister reg, std::uint8_t value) {
#if EMULOAD_HAS_PORT_IO
  outb(value, static_cast<unsigned short>(base_ + static_cast<unsigned>(reg)));
#else
  (void)reg;
  (void)value;
#endif
}

}  // namespace emuload::port
