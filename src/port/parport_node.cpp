/*
 * Opens a ppdev node in two steps, so that a wrong path is never opened as a device: a path
 * descriptor is examined first, and the device is then opened through it and compared with what
 * was examined. A path of another type is refused with words for what it is and a hint at the
 * likely intended port value. The system calls go through an interface, while the checks and the
 * wording work on plain stat data.
 */
#include "port/parport_node.h"

#include <fcntl.h>
#include <linux/major.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "port/device_kind.h"
#include "port/port_fixes.h"

namespace emuload::port {
namespace {

constexpr const char* kPpdevHint = "a parallel port through ppdev is /dev/parportN, and emuload -ports lists them";

class SystemCalls final : public PpdevNodeCalls {
 public:
  Result<int> Open(const std::string& path, int flags) override {
    const int fd = ::open(path.c_str(), flags);
    return fd >= 0 ? Result<int>(fd) : Result<int>(Failure{path, errno});
  }
  Result<struct stat> Stat(int fd) override {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? Result<struct stat>(info) : Result<struct stat>(Failure{"fstat", errno});
  }
  void Close(int fd) override { ::close(fd); }
};

/// What a character device is, and the hint, by its numbers.
std::string CharacterDevice(dev_t device, std::string_view drivers, std::string_view path) {
  // The texts returned here start with " is", because the caller puts the path or "it" before
  // them.
  const unsigned major_number = major(device);
  const std::string not_parport = ", not a parallel port; ";
  // Settled before the other kinds, since this node does belong to a parallel port and the user
  // only needs its ppdev counterpart.
  if (major_number == LP_MAJOR) {
    return " is the printer driver lp's node of a parallel port" + not_parport +
           "the same port through ppdev is /dev/parportN (sudo modprobe ppdev)";
  }
  // An Arduino with emuload's firmware is the serial device's.
  const std::string arduino =
      "an Arduino with emuload's firmware is -port=serial:" + (path.empty() ? std::string("PATH") : std::string(path));
  switch (CharacterKindOf(device)) {
    case CharacterKind::UsbSerial:
      return " is a serial port" + not_parport + arduino + "; an FT232H adapter is -port=ftdi";
    case CharacterKind::PcSerial:
    case CharacterKind::UsbModem:
      return " is a serial port" + not_parport + arduino;
    case CharacterKind::PseudoTerminal:
      return " is a pseudo-terminal" + not_parport + kPpdevHint;
    case CharacterKind::Terminal:
      return " is a terminal" + not_parport + kPpdevHint;
    case CharacterKind::Null:
      return " is the null device" + not_parport + "the simulated board is -port=sim";
    case CharacterKind::BoardSerial:  // named by its driver, as any other
    case CharacterKind::Other:
      break;
  }
  return " is " + CharacterDriverText(drivers, major_number) + not_parport + kPpdevHint;
}

}  // namespace

// Both tests are needed: block devices number their majors separately, so an equal number alone
// proves nothing.
bool IsPpdevNode(const struct stat& info) { return S_ISCHR(info.st_mode) && major(info.st_rdev) == PP_MAJOR; }

std::string NotAParallelPort(const struct stat& info, std::string_view drivers, std::string_view path) {
  const std::string not_parport = ", not a parallel port; ";
  switch (info.st_mode & S_IFMT) {
    case S_IFCHR:
      return CharacterDevice(info.st_rdev, drivers, path);
    case S_IFREG:
      return " is a regular file" + not_parport + "the simulated board keeps its memory in a file with -port=sim:FILE";
    case S_IFDIR:
      return " is a directory" + not_parport + kPpdevHint;
    case S_IFIFO:
      return " is a FIFO (a named pipe)" + not_parport + kPpdevHint;
    case S_IFSOCK:
      return " is a socket" + not_parport + kPpdevHint;
    case S_IFBLK:
      return " is a block device" + not_parport + kPpdevHint;
    default:
      return " is not a device" + not_parport + kPpdevHint;
  }
}

// The system's error number stays in the failure; only the reason grows, and only where a fix is
// known.
Failure PpdevOpenFailure(const std::string& path, int error_number) {
  Failure failure = SystemFailure(path, error_number);
  if (const std::string fix = PpdevFix(error_number); !fix.empty()) {
    failure.Reason += " (" + fix + ")";
  }
  return failure;
}

PpdevNodeCalls& SystemPpdevNodeCalls() {
  static SystemCalls calls;
  return calls;
}

// Each failure path closes the descriptors it still holds, so the caller owns something only on
// success.
Result<int> OpenPpdevNode(const std::string& path, PpdevNodeCalls& calls) {
  // A path descriptor reaches the node without opening the device, so its
  // driver never sees an open; the device itself is then opened through it.
  const Result<int> at = calls.Open(path, O_PATH | O_CLOEXEC);
  // A path descriptor needs no read or write permission on the node itself, so a user without
  // rights to the port usually passes here and fails at the second open.
  if (!at) {
    return PpdevOpenFailure(path, at.Error().ErrorNumber);
  }
  const Result<struct stat> checked = calls.Stat(*at);
  if (!checked) {
    calls.Close(*at);
    return PpdevOpenFailure(path, checked.Error().ErrorNumber);
  }
  if (!IsPpdevNode(*checked)) {
    calls.Close(*at);
    return Failure{path + ": it" + NotAParallelPort(*checked, ProcDevices(), path), ENOTTY};
  }
  // O_NOCTTY matters for the fallback by path, where a terminal swapped in meanwhile could
  // otherwise become the controlling one.
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOCTTY;
  // The /proc link leads to the very node held by the first descriptor, even if the path now names
  // another. That descriptor must therefore stay open until this call is done.
  Result<int> fd = calls.Open("/proc/self/fd/" + std::to_string(*at), kFlags);
  if (!fd && fd.Error().ErrorNumber == ENOENT) {
    fd = calls.Open(path, kFlags);  // no /proc: the path itself, checked below
  }
  calls.Close(*at);
  if (!fd) {
    return PpdevOpenFailure(path, fd.Error().ErrorNumber);
  }
  // The device number tells which port it is, and inode and file system together tell which node;
  // an inode number alone is unique only within its file system. A failed stat counts as a change.
  const Result<struct stat> opened = calls.Stat(*fd);
  if (!opened || opened->st_rdev != checked->st_rdev || opened->st_ino != checked->st_ino ||
      opened->st_dev != checked->st_dev) {
    calls.Close(*fd);
    return Failure{path + " changed while it was opened: it is no longer the parallel port that was checked", EAGAIN};
  }
  return *fd;
}

}  // namespace emuload::port
