#pragma once

#include <string>

#include "base/result.h"
#include "port/gpio_chip_lookup.h"
#include "port/gpio_chips.h"
#include "port/gpio_choice.h"

namespace emuload::port {

/// The chip and the lines that a choice names, checked on the machine:
/// every refusal comes before any line is driven.
struct GpioWiring {
  std::string Node;
  GpioChipInfo Chip;
  GpioOffsets Offsets{};
};

/// The chip as the messages name it: "/dev/gpiochip0 (pinctrl-bcm2711)".
[[nodiscard]] std::string GpioChipTitle(const GpioWiring& wiring);

/// The lines of `choice` on the chip found for it: each signal's line by
/// offset or by name, else the default wiring's, checked to be there,
/// unique and free.
[[nodiscard]] Result<GpioWiring> WireGpioLines(const GpioChoice& choice, const OpenedGpioChip& opened);

}  // namespace emuload::port
