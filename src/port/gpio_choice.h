#pragma once

#include <array>
#include <string>
#include <string_view>

#include "base/result.h"
#include "port/gpio_signals.h"

namespace emuload::port {

/// The word that begins every GPIO port value.
inline constexpr std::string_view kGpioKeyword = "gpio";

/// What the port value says after "gpio": the chip (empty for the
/// Raspberry Pi's header chip, found by its label) and the line that each
/// signal was moved to (empty where the default wiring holds), by offset
/// or by name.
struct GpioChoice {
  std::string Chip;
  std::array<std::string, kGpioSignals> Lines;
};

/// Reads what follows the keyword "gpio" in a port value: nothing, or ":"
/// then a chip (a path, a chip name or a label) and any of "SIGNAL=LINE",
/// separated by commas; the chip may be left out ("gpio:D0=5").
[[nodiscard]] Result<GpioChoice> ParseGpioChoice(std::string_view after_keyword);

}  // namespace emuload::port
