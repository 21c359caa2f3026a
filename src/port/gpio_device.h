#pragma once

#include <memory>

#include "port/machine.h"
#include "port/port_device.h"

namespace emuload::port {

/// The GPIO device of the table of port devices: "gpio", "gpio:CHIP" and
/// either with ",SIGNAL=LINE..." (`ParseGpioChoice`), on the machine's
/// GPIO chips; its settings are a `GpioChoice`.
[[nodiscard]] std::unique_ptr<PortDevice> MakeGpioDevice(const Machine& machine);

}  // namespace emuload::port
