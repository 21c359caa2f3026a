#pragma once

#include <memory>

#include "port/gpio_chips.h"
#include "port/port_device.h"

namespace emuload::port {

/// The GPIO device of the table of port devices: "gpio", "gpio:CHIP" and
/// either with ",SIGNAL=LINE..." (`ParseGpioChoice`), on the chips of
/// `system`; its settings are a `GpioChoice`.
[[nodiscard]] std::unique_ptr<PortDevice> MakeGpioDevice(GpioSystem& system);

}  // namespace emuload::port
