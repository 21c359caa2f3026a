#pragma once

#include "port/gpio_chips.h"
#include "port/port_probe.h"
#include "port/serial_bridges.h"

namespace emuload::port {

/// The machine as the port devices look at it: the one value that the
/// table of devices is built with, each device taking from it what it needs.
/// A device that needs a look of its own adds it here, with a machine that
/// has none as its default, so that no caller widens and a test names only
/// the looks it makes up.
struct Machine {
  /// The parallel ports, their ppdev nodes, direct I/O and the USB adapters.
  PortProbe& Ports = NoPortProbe();
  /// The GPIO chips.
  GpioSystem& Gpio = NoGpioChips();
  /// The serial ports of the boards' USB bridges.
  const SerialBridges& Serial = NoSerialBridges();

  /// A machine with none of the above.
  static PortProbe& NoPortProbe();
  static GpioSystem& NoGpioChips();
  static const SerialBridges& NoSerialBridges();
};

/// The machine that emuload runs on (linux_machine.cpp, and
/// windows/windows_machine.cpp).
[[nodiscard]] Machine ThisMachine();

}  // namespace emuload::port
