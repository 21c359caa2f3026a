#include "port/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/program_end.h"
#include "platform/wait_notice.h"
#include "port/port_fixes.h"

namespace emuload::port {
namespace {

/// The system's reason, with what the user can do about it where that is known.
Failure OpenFailure(const std::string& device, int error_number) {
  Failure failure = SystemFailure(device, error_number);
  if (const std::string fix = PpdevFix(error_number); !fix.empty()) {
    failure.Reason += " (" + fix + ")";
  }
  return failure;
}

}  // namespace

Result<std::unique_ptr<PpdevPort>> PpdevPort::Open(const std::string& device, platform::Console& console) {
  const int fd = ::open(device.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return OpenFailure(device, errno);
  }
  // PPCLAIM sleeps while another program holds the port; a break ends the
  // sleep with EINTR.
  int claimed = 0;
  int error = 0;
  {
    const platform::WaitNotice notice(
        console,
        "waiting for " + device + ", which another program holds (the printer driver lp, or another run)");
    claimed = ::ioctl(fd, PPCLAIM);
    error = errno;
  }
  if (claimed != 0) {
    ::close(fd);
    return OpenFailure(device, error);
  }
  return std::unique_ptr<PpdevPort>(new PpdevPort(device, fd));
}

PpdevPort::~PpdevPort() {
  ::ioctl(fd_, PPRELEASE);
  ::close(fd_);
}

void PpdevPort::Write(link::PortRegister reg, std::uint8_t value) {
  unsigned char byte = value;
  const unsigned long request = reg == link::PortRegister::Data ? PPWDATA : PPWCONTROL;
  int result = 0;
  do {
    result = ::ioctl(fd_, request, &byte);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    throw platform::ProgramEnd{platform::kFailureExitCode,
                               "write to parallel port " + device_ + " failed: " + std::strerror(errno)};
  }
}

}  // namespace emuload::port
