#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "link/port.h"
#include "platform/console.h"

namespace emuload::port {

/// One range of I/O addresses that /proc/ioports gives to a parallel port.
struct IoRange {
  std::string Name;  ///< the port's name, "parport0"
  unsigned First = 0;
  unsigned Last = 0;  ///< the range's last address, included
};

/// The ranges that `ioports` (the text of /proc/ioports) names as parallel
/// ports, in its order. For a user without the right to see them, every
/// range reads 0-0.
[[nodiscard]] std::vector<IoRange> ParallelPortRanges(std::string_view ioports);

/// Whether `base` is a parallel port's base address: one of the standard
/// bases 0x378, 0x278 and 0x3BC, or the start of three registers inside a
/// range that `ioports` (the text of /proc/ioports) names as a parallel
/// port. Direct I/O writes nowhere else.
[[nodiscard]] bool IsParallelPortBase(unsigned base, std::string_view ioports);

/// Whether this machine has the I/O port space that direct I/O writes (an x86 PC).
[[nodiscard]] bool MachineHasPortIo();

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
