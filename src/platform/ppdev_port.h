#pragma once

#include <string>

#include "link/port.h"

namespace emuload::platform {

/// A parallel port through Linux's ppdev driver: the device node is opened
/// read-write and claimed (waiting while another program holds the port);
/// each write is one PPWDATA or PPWCONTROL ioctl.
class PpdevPort final : public link::Port {
 public:
  /// Opens and claims `device`; throws `PortOpenFailure`.
  explicit PpdevPort(std::string device);
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;
  ~PpdevPort() override;

  void Write(link::PortRegister reg, std::uint8_t value) override;

 private:
  std::string device_;
  int fd_ = -1;
};

/// The port's registers written directly with outb after ioperm (x86 only).
/// Two runs on one base address are kept apart by an advisory lock file.
class IoPort final : public link::Port {
 public:
  /// Gains the right to the three registers from `base` and takes the
  /// lock; throws `PortOpenFailure`.
  explicit IoPort(unsigned base);
  IoPort(const IoPort&) = delete;
  IoPort& operator=(const IoPort&) = delete;
  ~IoPort() override;

  void Write(link::PortRegister reg, std::uint8_t value) override;

 private:
  unsigned base_;
  int lock_fd_ = -1;
};

}  // namespace emuload::platform
