#pragma once

#include "port/gpio_chips.h"

namespace emuload::port {

/// The kernel's chips through `linux/gpio.h`, version 2 of its interface.
[[nodiscard]] GpioSystem& LinuxGpio();

}  // namespace emuload::port
