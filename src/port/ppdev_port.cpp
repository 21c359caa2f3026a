#include "port/ppdev_port.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/program_end.h"
#include "platform/wait_notice.h"
#include "port/parport_node.h"
#include "port/port_lock.h"

namespace emuload::port {

Result<std::unique_ptr<PpdevPort>> PpdevPort::Open(const std::string& device, platform::Console& console) {
  const Result<int> node = OpenPpdevNode(device);
  if (!node) {
    return node.Error();
  }
  const int fd = *node;
  const std::string waiting =
      "waiting for " + device + ", which another program holds (the printer driver lp, or another run)";
  // The port's one lock, which direct I/O takes on this node too; then
  // PPCLAIM, which sleeps while another program (lp) holds the port. A
  // break ends either wait with EINTR.
  if (const Status locked = LockPort(fd, console, waiting, device); !locked) {
    ::close(fd);
    return PpdevOpenFailure(device, locked.Error().ErrorNumber);
  }
  int claimed = 0;
  int error = 0;
  {
    const platform::WaitNotice notice(console, waiting);
    claimed = ::ioctl(fd, PPCLAIM);
    error = errno;
  }
  if (claimed != 0) {
    ::close(fd);
    return PpdevOpenFailure(device, error);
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
