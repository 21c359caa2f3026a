#pragma once

#include <string>

#include "base/result.h"

namespace emuload::port {

/// The port that EMULOAD_PORT (or -port=) selects.
struct PortChoice {
  enum class Kind { Ppdev, Simulated, DirectIo, Ftdi };
  Kind Type = Kind::Ppdev;
  /// ppdev device node, the simulated board's memory file (may be empty),
  /// or libftdi's device string of a USB adapter (empty for the first).
  std::string Path;
  unsigned Base = 0;   ///< direct I/O base address
  char Channel = 'A';  ///< the USB adapter's channel
};

/// The default ppdev device and the default base address for direct I/O.
inline constexpr const char* kDefaultDevice = "/dev/parport0";
inline constexpr unsigned kDefaultIoBase = 0x378;

/// Reads a port setting (null when unset): empty or unset gives
/// /dev/parport0; "/..." a ppdev node; "sim" or "sim:PATH" the simulated
/// board; "io" or "io:0xBASE" direct port I/O; "ftdi", "ftdi:DEVICE" (one
/// of libftdi's device strings), either with "@B" after it for an FT2232H's
/// second channel, a USB adapter. The keywords sim, io and ftdi may be
/// written in any letter case; what follows them keeps its own.
Result<PortChoice> ParsePortChoice(const char* value);

}  // namespace emuload::port
