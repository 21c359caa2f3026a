#pragma once

#include <memory>

#include "port/port_device.h"

namespace emuload::port {

/// The devices of Linux that Windows cannot have, each taking the values
/// that it takes on Linux and refusing them, saying why and what to use:
/// direct I/O ("io", "io:0xBASE"), a ppdev node ("/dev/parport0") and a
/// GPIO header ("gpio", "gpio:CHIP"). They list no port, and the usage
/// text and the message for a value of no device do not name them.
[[nodiscard]] std::unique_ptr<PortDevice> MakeNoDirectIoDevice();
[[nodiscard]] std::unique_ptr<PortDevice> MakeNoPpdevDevice();
[[nodiscard]] std::unique_ptr<PortDevice> MakeNoGpioDevice();

}  // namespace emuload::port
