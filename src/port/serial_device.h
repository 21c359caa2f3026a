#pragma once

#include <memory>
#include <string>

#include "port/machine.h"
#include "port/port_device.h"

namespace emuload::port {

/// What serial:PATH[@BAUD] names: the node, and the baud rate.
struct SerialChoice {
  std::string Path;
  unsigned long Baud = 1000000;
};

/// The Arduino with emuload's firmware on a serial port of the table of
/// port devices: "serial:PATH" and "serial:PATH@BAUD", looking at the
/// machine through its `Machine::Serial`; its settings are a `SerialChoice`.
/// Its port list entries are only ever opened when named: emuload opens no
/// serial port that the user did not name.
[[nodiscard]] std::unique_ptr<PortDevice> MakeSerialDevice(const Machine& machine);

}  // namespace emuload::port
