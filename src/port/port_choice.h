#pragma once

#include <string>

#include "platform/result.h"

namespace emuload::port {

/// The port that EMULOAD_PORT selects.
struct PortChoice {
  enum class Kind { Ppdev, Simulated, DirectIo };
  Kind Type = Kind::Ppdev;
  std::string Path;   ///< ppdev device node, or the simulated board's memory file (may be empty)
  unsigned Base = 0;  ///< direct I/O base address
};

/// The default ppdev device and the default base address for direct I/O.
inline constexpr const char* kDefaultDevice = "/dev/parport0";
inline constexpr unsigned kDefaultIoBase = 0x378;

/// Reads EMULOAD_PORT's value (null when unset): empty or unset gives
/// /dev/parport0; "/..." a ppdev node; "sim" or "sim:PATH" the simulated
/// board; "io" or "io:0xBASE" direct port I/O.
Result<PortChoice> ParsePortChoice(const char* value);

}  // namespace emuload::port
