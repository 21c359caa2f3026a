// The kernel's termios2 (asm/termbits.h) sets any baud rate; it cannot be
// mixed with the C library's <termios.h>, so nothing here includes it.
#include "port/serial_tty.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <linux/major.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/wait_notice.h"
#include "port/port_fixes.h"
#include "port/port_lock.h"

// The C library's, declared here as <sys/ioctl.h> would clash with termios2.
extern "C" int ioctl(int fd, unsigned long request, ...);  // NOLINT(readability-identifier-naming)

namespace emuload::port {
namespace {

/// USB serial adapters (ttyUSB) and the low-density serial ports of boards
/// (ttyAMA, ttySAC, ...); neither is in <linux/major.h> under these names.
constexpr unsigned kUsbSerialMajor = 188;
constexpr unsigned kLowDensitySerialMajor = 204;
/// The first minor number of the PC's serial ports (ttyS) on TTY_MAJOR;
/// below it are the virtual consoles.
constexpr unsigned kFirstSerialMinor = 64;
/// How often an exclusive open that another program holds is tried again.
constexpr std::chrono::milliseconds kBusyRetry{100};
constexpr long kNsPerMs = 1'000'000;
constexpr std::size_t kReadChunk = 512;

class TtyLine final : public SerialLine {
 public:
  TtyLine(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  TtyLine(const TtyLine&) = delete;
  TtyLine& operator=(const TtyLine&) = delete;
  ~TtyLine() override {
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }

  Status Send(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (put > 0) {
        done += static_cast<std::size_t>(put);
        continue;
      }
      if (put < 0 && errno == EAGAIN) {
        pollfd wait{fd_, POLLOUT, 0};
        ::poll(&wait, 1, -1);
        continue;
      }
      if (put < 0 && errno == EINTR) {
        continue;
      }
      return SystemFailure("write to " + path_, errno);
    }
    return {};
  }

  Status Receive(std::vector<std::uint8_t>& into, std::uint64_t timeout_ns) override {
    pollfd wait{fd_, POLLIN, 0};
    const int timeout_ms = static_cast<int>((timeout_ns + kNsPerMs - 1) / kNsPerMs);
    const int ready = ::poll(&wait, 1, timeout_ms);
    if (ready < 0 && errno != EINTR) {
      return SystemFailure("read from " + path_, errno);
    }
    if (ready <= 0) {
      return {};
    }
    if ((wait.revents & POLLIN) == 0 && (wait.revents & (POLLHUP | POLLERR)) != 0) {
      return Failure{path_ + " was hung up"};
    }
    std::uint8_t buffer[kReadChunk];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno != EAGAIN && errno != EINTR) {
      return SystemFailure("read from " + path_, errno);
    }
    if (got == 0) {
      return Failure{path_ + " was hung up"};
    }
    if (got > 0) {
      into.insert(into.end(), buffer, buffer + got);
    }
    return {};
  }

  void DropUnsent() override { ::ioctl(fd_, TCFLSH, TCOFLUSH); }

  std::uint64_t NowNs() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000U + static_cast<std::uint64_t>(now.tv_nsec);
  }

 private:
  int fd_;
  std::string path_;
};

std::string BaudList(unsigned long except) {
  std::string list;
  for (unsigned long baud : kSerialBauds) {
    if (baud != except) {
      list += (list.empty() ? "" : " or ") + std::to_string(baud);
    }
  }
  return list;
}

/// Raw, 8N1, no flow control, HUPCL cleared, `baud` exactly; the rate the
/// driver took, or the failure.
Status SetLine(int fd, const std::string& path, unsigned long baud) {
  termios2 mode{};
  if (::ioctl(fd, TCGETS2, &mode) != 0) {
    return SystemFailure(path + ": cannot read its line settings", errno);
  }
  mode.c_iflag &=
      ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL | CBAUD | (CBAUD << IBSHIFT));
  mode.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
  mode.c_ispeed = static_cast<speed_t>(baud);
  mode.c_ospeed = static_cast<speed_t>(baud);
  mode.c_cc[VMIN] = 0;
  mode.c_cc[VTIME] = 0;
  if (::ioctl(fd, TCSETS2, &mode) != 0) {
    return SystemFailure(path + ": cannot set " + std::to_string(baud) + " baud", errno);
  }
  termios2 taken{};
  if (::ioctl(fd, TCGETS2, &taken) != 0) {
    return SystemFailure(path + ": cannot read its line settings", errno);
  }
  if (taken.c_ospeed != baud) {
    return Failure{path + ": its driver sets " + std::to_string(taken.c_ospeed) + " baud for " + std::to_string(baud) +
                       "; try " + BaudList(baud) + " (serial:" + path + "@BAUD)",
                   EINVAL};
  }
  // The driver's latency timer at its least (a USB adapter holds what the
  // Arduino sends for up to 16 ms otherwise); where it cannot, no matter.
  serial_struct serial{};
  if (::ioctl(fd, TIOCGSERIAL, &serial) == 0) {
    serial.flags |= ASYNC_LOW_LATENCY;
    ::ioctl(fd, TIOCSSERIAL, &serial);
  }
  ::ioctl(fd, TCFLSH, TCIOFLUSH);
  return {};
}

/// Sleeps `delay`; false when a signal (a break) ended the sleep.
bool Pause(std::chrono::milliseconds delay) {
  timespec wait{0, static_cast<long>(delay.count()) * kNsPerMs};
  return ::nanosleep(&wait, nullptr) == 0;
}

bool IsPseudoTerminalSlave(const struct stat& info) {
  const unsigned major_number = major(info.st_rdev);
  return S_ISCHR(info.st_mode) && major_number >= UNIX98_PTY_SLAVE_MAJOR &&
         major_number < UNIX98_PTY_SLAVE_MAJOR + UNIX98_PTY_MAJOR_COUNT;
}

}  // namespace

bool IsSerialNode(const struct stat& info) {
  if (!S_ISCHR(info.st_mode)) {
    return false;
  }
  const unsigned major_number = major(info.st_rdev);
  const unsigned minor_number = minor(info.st_rdev);
  return (major_number == TTY_MAJOR && minor_number >= kFirstSerialMinor) || major_number == kUsbSerialMajor ||
         major_number == USB_ACM_MAJOR || major_number == kLowDensitySerialMajor || IsPseudoTerminalSlave(info);
}

std::string NotASerialPort(const struct stat& info) {
  const std::string not_serial = ", not a serial port";
  switch (info.st_mode & S_IFMT) {
    case S_IFCHR: {
      const unsigned major_number = major(info.st_rdev);
      if (major_number == TTY_MAJOR) {
        return " is a virtual console" + not_serial;
      }
      if (major_number == TTYAUX_MAJOR) {
        return " is a terminal of its own (/dev/tty, the console or /dev/ptmx)" + not_serial;
      }
      if (major_number == PP_MAJOR) {
        return " is a parallel port's ppdev node" + not_serial;
      }
      return " is a character device (major number " + std::to_string(major_number) + ")" + not_serial;
    }
    case S_IFREG:
      return " is a regular file" + not_serial;
    case S_IFDIR:
      return " is a directory" + not_serial;
    case S_IFIFO:
      return " is a FIFO (a named pipe)" + not_serial;
    case S_IFSOCK:
      return " is a socket" + not_serial;
    case S_IFBLK:
      return " is a block device" + not_serial;
    default:
      return " is not a device" + not_serial;
  }
}

Result<std::unique_ptr<SerialLine>> OpenSerialTty(const std::string& path, unsigned long baud,
                                                  platform::Console& console) {
  // A path descriptor reaches the node without opening the device, so no
  // driver sees an open (which raises DTR) until the node is known.
  const int at = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (at < 0) {
    return SystemFailure(path, errno);
  }
  struct stat checked {};
  if (::fstat(at, &checked) != 0) {
    const int error = errno;
    ::close(at);
    return SystemFailure(path, error);
  }
  if (!IsSerialNode(checked)) {
    ::close(at);
    return Failure{path + ": it" + NotASerialPort(checked), ENOTTY};
  }
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const std::string through = "/proc/self/fd/" + std::to_string(at);
  int fd = -1;
  {
    std::optional<platform::WaitNotice> notice;
    for (;;) {
      fd = ::open(through.c_str(), kFlags);
      if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), kFlags);  // no /proc: the path itself, checked below
      }
      if (fd >= 0 || errno != EBUSY) {
        break;
      }
      // Another program holds it open exclusively (another run of emuload).
      if (!notice) {
        notice.emplace(console, "waiting for serial:" + path + ", which another program holds open");
      }
      if (!Pause(kBusyRetry)) {
        ::close(at);
        return Failure{"serial:" + path + ": the wait was broken off", EINTR};
      }
    }
  }
  const int open_error = errno;
  ::close(at);
  if (fd < 0) {
    Failure failure = SystemFailure(path, open_error);
    if (open_error == EACCES) {
      failure.Reason += " (add yourself to the dialout group: sudo usermod -aG dialout $USER, then log in again)";
    }
    return failure;
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_rdev != checked.st_rdev || opened.st_ino != checked.st_ino ||
      opened.st_dev != checked.st_dev) {
    ::close(fd);
    return Failure{path + " changed while it was opened: it is no longer the serial port that was checked", EAGAIN};
  }
  if (Status locked =
          LockPort(fd, console, "waiting for serial:" + path + ", which another run of emuload uses", "serial:" + path);
      !locked) {
    ::close(fd);
    Failure failure = locked.Error();
    failure.Reason = "serial:" + path + ": " + failure.Reason;
    return failure;
  }
  // A pseudo-terminal's slave lives on while its master is open, and its
  // exclusive flag with it: set by a run that is then killed, it would shut
  // out every later run of a user who is not root. The lock above is what
  // keeps runs apart there.
  if (!IsPseudoTerminalSlave(opened)) {
    ::ioctl(fd, TIOCEXCL);
  }
  if (Status set = SetLine(fd, path, baud); !set) {
    ::close(fd);
    return set.Error();
  }
  return std::unique_ptr<SerialLine>(std::make_unique<TtyLine>(fd, path));
}

}  // namespace emuload::port
