#pragma once

#include <memory>
#include <string>

#include "base/result.h"
#include "link/port.h"
#include "platform/console.h"

namespace emuload::port {

/// A parallel port through Linux's ppdev driver: the device node is opened
/// read-write and claimed (waiting while another program holds the port);
/// each write is one PPWDATA or PPWCONTROL ioctl.
class PpdevPort final : public link::Port {
 public:
  /// Opens and claims `device`, saying on `console` after a second that it
  /// waits, while another program holds the port.
  static Result<std::unique_ptr<PpdevPort>> Open(const std::string& device, platform::Console& console);
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;
  ~PpdevPort() override;

  void Write(link::PortRegister reg, std::uint8_t value) override;

 private:
  PpdevPort(std::string device, int fd) : device_(std::move(device)), fd_(fd) {}
  std::string device_;
  int fd_;
};

}  // namespace emuload::port
