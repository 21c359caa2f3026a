#include "platform/ppdev_port.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace emuload::platform {

PpdevPort::PpdevPort(std::string device) : device_(std::move(device)) {
  fd_ = ::open(device_.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) {
    throw link::PortOpenFailure(device_, std::strerror(errno));
  }
  // PPCLAIM sleeps while another program holds the port.
  if (::ioctl(fd_, PPCLAIM) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    throw link::PortOpenFailure(device_, std::strerror(error));
  }
}

PpdevPort::~PpdevPort() {
  if (fd_ >= 0) {
    ::ioctl(fd_, PPRELEASE);
    ::close(fd_);
  }
}

void PpdevPort::Write(link::PortRegister reg, std::uint8_t value) {
  unsigned char byte = value;
  const unsigned long request = reg == link::PortRegister::Data ? PPWDATA : PPWCONTROL;
  int result = 0;
  do {
    result = ::ioctl(fd_, request, &byte);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    throw link::PortWriteFailure("write to parallel port " + device_ + " failed: " + std::strerror(errno));
  }
}

}  // namespace emuload::platform
