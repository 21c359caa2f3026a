#pragma once

#include <string>
#include <variant>

namespace emuload::app {

/// The port that EMULOAD_PORT selects.
struct PortChoice {
  enum class Kind { Ppdev, Simulated, DirectIo };
  Kind kind = Kind::Ppdev;
  std::string path;   ///< ppdev device node, or the simulated board's memory file (may be empty)
  unsigned base = 0;  ///< direct I/O base address
};

/// The default ppdev device and the default base address for direct I/O.
inline constexpr const char* kDefaultDevice = "/dev/parport0";
inline constexpr unsigned kDefaultIoBase = 0x378;

/// Reads EMULOAD_PORT's value (null when unset): empty or unset gives
/// /dev/parport0; "/..." a ppdev node; "sim" or "sim:PATH" the simulated
/// board; "io" or "io:0xBASE" direct port I/O. Anything else gives an error text.
[[nodiscard]] std::variant<PortChoice, std::string> ParsePortChoice(const char* value);

}  // namespace emuload::app
