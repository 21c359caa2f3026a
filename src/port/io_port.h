#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "link/port.h"
#include "platform/console.h"
#include "port/ioports.h"

namespace emuload::port {

/// The lock file of the port at `base`, which every direct I/O run of it
/// takes, whatever its environment, where the port has no ppdev node.
[[nodiscard]] std::string IoLockPath(unsigned base);

/// The port's registers written directly with outb after ioperm (x86 only).
/// Two runs of one port are kept apart by its one lock (`LockPort`), which
/// a ppdev run of the same port takes too.
class IoPort final : public link::Port {
 public:
  /// Checks that `base` is a parallel port, gains the right to the three
  /// registers from `base` and takes the port's lock (saying on `console`
  /// after a second that it waits, while another run holds it).
  static Result<std::unique_ptr<IoPort>> Open(unsigned base, platform::Console& console);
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
