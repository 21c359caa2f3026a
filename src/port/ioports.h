#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace emuload::port {

// What /proc/ioports says of the parallel ports, which direct I/O writes
// and the port list names.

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

}  // namespace emuload::port
