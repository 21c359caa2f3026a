#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "port/gpio_chips.h"

namespace emuload::port {

/// What makes a chip's node openable for a user (the node is root's on a
/// plain Debian system).
inline constexpr const char* kGpioRightsFix =
    "install the udev rule 60-emuload-gpio.rules that comes with emuload (it gives the plugdev group the "
    "Raspberry Pi's header chip) and add yourself to the plugdev group, then reboot; any other chip is root's";

/// Whether `label` is one of the Raspberry Pi's header chips'.
[[nodiscard]] bool IsGpioHeaderLabel(std::string_view label);

/// "/dev/gpiochip0" gives "gpiochip0".
[[nodiscard]] std::string GpioNodeName(const std::string& node);

/// An open failure of a node, with the rights' fix where that is the reason.
[[nodiscard]] Failure GpioNodeFailure(const Failure& failure);

/// A chip found, open, with its node.
struct OpenedGpioChip {
  std::string Node;
  std::unique_ptr<GpioChip> Chip;
};

/// The one chip that `given` names: a path, a chip name ("gpiochip0") or a
/// label; empty for the Raspberry Pi's header chip. The failure's reason
/// starts with the chip as the user named it.
[[nodiscard]] Result<OpenedGpioChip> FindGpioChip(const std::string& given, GpioSystem& system);

}  // namespace emuload::port
