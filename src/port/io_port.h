#pragma once

#include <memory>

#include "link/port.h"
#include "platform/result.h"

namespace emuload::port {

/// The port's registers written directly with outb after ioperm (x86 only).
/// Two runs on one base address are kept apart by an advisory lock file.
class IoPort final : public link::Port {
 public:
  /// Takes the lock and gains the right to the three registers from `base`.
  static Result<std::unique_ptr<IoPort>> Open(unsigned base);
  IoPort(const IoPort&) = delete;
  IoPort& operator=(const IoPort&) = delete;
  ~IoPort() override;

  void Write(link::PortRegister reg, std::uint8_t value) override;

 private:
  IoPort(unsigned base, int lock_fd) : base_(base), lock_fd_(lock_fd) {}
  unsigned base_;
  int lock_fd_;
};

}  // namespace emuload::port
