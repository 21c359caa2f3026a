#include "port/io_port.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>

#include "port/parport_names.h"
#include "port/parport_node.h"
#include "port/port_fixes.h"
#include "port/port_lock.h"
#include "port/system_probe.h"
#include "text/numbers.h"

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
/// The one place of the lock files: a folder of root's own in /run, which
/// root alone may write, unlike the system's lock folder /run/lock, where
/// any user could make a port's lock file first.
constexpr const char* kLockDirectory = "/run/emuload";
std::string DeviceName(unsigned base) { return "io:" + HexText(base); }

std::string ReadIoPorts() {
  std::ifstream in("/proc/ioports");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

#if EMULOAD_HAS_PORT_IO
/// The ppdev node of the parallel port at `base`, where the kernel knows
/// one: the node that a ppdev run of the same port opens.
std::optional<std::string> NodeOfBase(unsigned base) {
  for (const KernelParport& port : SystemProbe().KernelParports()) {
    if (port.Base == base) {
      const std::string node = "/dev/" + port.Name;
      struct stat info {};
      if (::stat(node.c_str(), &info) == 0 && IsPpdevNode(info)) {
        return node;
      }
    }
  }
  return std::nullopt;
}

/// The file that holds the port's one lock, open for writing, and how the
/// wait for it names it: the port's ppdev node where it has one (so that a
/// ppdev run of the same port takes the same lock), else its lock file.
struct LockFile {
  int Fd = -1;
  std::string Named;
};

Result<LockFile> OpenLock(unsigned base) {
  if (const std::optional<std::string> node = NodeOfBase(base)) {
    if (const Result<int> fd = OpenPpdevNode(*node)) {
      return LockFile{*fd, "lock on " + *node};
    }
  }
  const std::string path = IoLockPath(base);
  // A user with the right to the port but not root cannot have the lock
  // files, which are root's alone: told what serves instead.
  const auto not_root = [&path](const Failure& failure) {
    if (::geteuid() == 0 || (failure.ErrorNumber != EACCES && failure.ErrorNumber != EPERM)) {
      return failure;
    }
    return Failure{SystemFailure("lock file " + path, failure.ErrorNumber).Reason + " (" + kPortLockRightFix + ")",
                   failure.ErrorNumber};
  };
  if (const Status folder = MakePortLockFolder(kLockDirectory); !folder) {
    return not_root(folder.Error());
  }
  const Result<int> fd = OpenPortLockFile(path);
  if (!fd) {
    return not_root(fd.Error());
  }
  return LockFile{*fd, "lock file " + path};
}

/// ioperm for the port's three registers, with the fix where it is refused.
Status GainRight(unsigned base) {
  if (::ioperm(base, kRegisterCount, 1) == 0) {
    return {};
  }
  const int error = errno;
  Failure refused = SystemFailure(DeviceName(base), error);
  if (error == EPERM || error == ENOSYS) {
    refused.Reason += std::string(" (") + (error == EPERM ? kPortIoRightFix : kPortIoSystemFix) + ")";
  }
  return refused;
}
#endif

}  // namespace

std::string IoLockPath(unsigned base) { return std::string(kLockDirectory) + "/port-" + HexText(base) + ".lock"; }

Result<std::unique_ptr<IoPort>> IoPort::Open(unsigned base, platform::Console& console) {
#if EMULOAD_HAS_PORT_IO
  if (!IsParallelPortBase(base, ReadIoPorts())) {
    return Failure{DeviceName(base) +
                       ": not a parallel port; direct I/O writes only at the standard bases 0x378, 0x278 and 0x3BC "
                       "or at a range that /proc/ioports names as a parallel port, so that it never reaches "
                       "another device's registers",
                   EINVAL};
  }
  // A user without the right to the port is refused before the lock is
  // touched, so never waits for it or makes its file.
  if (SystemProbe().DirectIoRight() != PortIoRight::Granted) {
    if (const Status right = GainRight(base); !right) {
      return right.Error();
    }
  }
  const Result<LockFile> lock = OpenLock(base);
  if (!lock) {
    ::ioperm(base, kRegisterCount, 0);
    return Failure{DeviceName(base) + ": " + lock.Error().Reason, lock.Error().ErrorNumber};
  }
  // Waits while another run holds the port, as ppdev's claim does; a break
  // ends the wait with EINTR.
  if (const Status locked = LockPort(
          lock->Fd, console, "waiting for " + DeviceName(base) + ", which another run holds (" + lock->Named + ")",
          DeviceName(base));
      !locked) {
    ::close(lock->Fd);
    ::ioperm(base, kRegisterCount, 0);
    return SystemFailure(DeviceName(base) + ": " + lock->Named, locked.Error().ErrorNumber);
  }
  if (const Status right = GainRight(base); !right) {
    ::close(lock->Fd);
    return right.Error();
  }
  return std::unique_ptr<IoPort>(new IoPort(base, lock->Fd));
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
