#pragma once

#include <vector>

#include "port/gpio_chips.h"
#include "port/port_device.h"

namespace emuload::port {

/// Every GPIO chip of `system` for the port list: its label, its number of
/// lines, the `-port=` value that opens exactly it, and whether the default
/// lines are free.
[[nodiscard]] std::vector<PortEntry> ListGpioPorts(GpioSystem& system);

}  // namespace emuload::port
