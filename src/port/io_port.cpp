#include "port/io_port.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/wait_notice.h"
#include "port/port_fixes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define EMULOAD_HAS_PORT_IO 1
#else
#define EMULOAD_HAS_PORT_IO 0
#endif

namespace emuload::port {
namespace {

/// Registers from the base address: data, status, control.
constexpr unsigned kRegisterCount = 3;
/// The PC's standard parallel port bases.
constexpr std::array<unsigned, 3> kStandardBases = {0x378, 0x278, 0x3BC};
/// The one place of the lock files: the system's lock directory.
constexpr const char* kLockDirectory = "/run/lock";
/// Anyone may open the lock for reading, which is all that flock needs.
constexpr mode_t kLockFileMode = 0644;
/// What /proc/ioports calls the ranges of parallel ports.
constexpr std::string_view kParportName = "parport";

std::string Hex(unsigned base) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%X", base);
  return text;
}

std::string DeviceName(unsigned base) { return "io:" + Hex(base); }

std::string ReadIoPorts() {
  std::ifstream in("/proc/ioports");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// Opens the lock file read-only, making it when it is missing, and
/// refuses anything but a regular file (a symlink, a FIFO, a device).
Result<int> OpenLockFile(const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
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
    return fd;
  }
}

}  // namespace

std::vector<IoRange> ParallelPortRanges(std::string_view ioports) {
  std::vector<IoRange> ranges;
  std::istringstream lines{std::string(ioports)};
  std::string line;
  while (std::getline(lines, line)) {
    unsigned first = 0;
    unsigned last = 0;
    int name_at = 0;
    if (std::sscanf(line.c_str(), " %x-%x : %n", &first, &last, &name_at) < 2 || name_at == 0) {
      continue;
    }
    const std::string_view name = std::string_view(line).substr(static_cast<std::size_t>(name_at));
    if (name.starts_with(kParportName)) {
      ranges.push_back({std::string(name), first, last});
    }
  }
  return ranges;
}

bool IsParallelPortBase(unsigned base, std::string_view ioports) {
  for (const unsigned standard : kStandardBases) {
    if (base == standard) {
      return true;
    }
  }
  for (const IoRange& range : ParallelPortRanges(ioports)) {
    if (range.First != 0 && base >= range.First && base + kRegisterCount - 1 <= range.Last) {
      return true;
    }
  }
  return false;
}

bool MachineHasPortIo() { return EMULOAD_HAS_PORT_IO != 0; }

std::string IoLockPath(unsigned base) { return std::string(kLockDirectory) + "/emuload-port-" + Hex(base) + ".lock"; }

Result<std::unique_ptr<IoPort>> IoPort::Open(unsigned base, platform::Console& console) {
#if EMULOAD_HAS_PORT_IO
  if (!IsParallelPortBase(base, ReadIoPorts())) {
    return Failure{DeviceName(base) +
                       ": not a parallel port; direct I/O writes only at the standard bases 0x378, 0x278 and 0x3BC "
                       "or at a range that /proc/ioports names as a parallel port, so that it never reaches "
                       "another device's registers",
                   EINVAL};
  }
  const std::string lock_path = IoLockPath(base);
  const Result<int> lock = OpenLockFile(lock_path);
  if (!lock) {
    return Failure{DeviceName(base) + ": " + lock.Error().Reason, lock.Error().ErrorNumber};
  }
  // Waits while another run holds the port, as ppdev's claim does; a break
  // ends the wait with EINTR.
  if (::flock(*lock, LOCK_EX | LOCK_NB) != 0) {
    const platform::WaitNotice notice(console, "waiting for " + DeviceName(base) +
                                                   ", which another run holds (lock file " + lock_path + ")");
    if (::flock(*lock, LOCK_EX) != 0) {
      const int error = errno;
      ::close(*lock);
      return SystemFailure(DeviceName(base) + ": lock file " + lock_path, error);
    }
  }
  if (::ioperm(base, kRegisterCount, 1) != 0) {
    const int error = errno;
    ::close(*lock);
    Failure refused = SystemFailure(DeviceName(base), error);
    if (error == EPERM || error == ENOSYS) {
      refused.Reason += std::string(" (") + (error == EPERM ? kPortIoRightFix : kPortIoSystemFix) + ")";
    }
    return refused;
  }
  return std::unique_ptr<IoPort>(new IoPort(base, *lock));
#else
  (void)console;
  return Failure{DeviceName(base) + ": " + kPortIoMachineFix};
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
