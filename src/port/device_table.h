#pragma once

#include <memory>
#include <string>
#include <vector>

#include "port/machine.h"
#include "port/port_device.h"

namespace emuload::port {

/// The port devices that emuload knows, each once. Their order is the order
/// in which a port value is offered to them, the message for a value of
/// none names their forms and the completion offers their words; the port
/// list and the usage text show the real ports first, then the stand-ins.
struct DeviceTable {
  std::vector<std::unique_ptr<PortDevice>> Devices;
  /// The value that an empty or unset port setting stands for.
  std::string Default;
};

/// The devices, with `machine` as the machine that they look at: the one
/// list that differs by system (linux_device_list.cpp, and
/// windows/windows_device_list.cpp).
[[nodiscard]] DeviceTable BuiltInDevices(const Machine& machine);

/// The devices of the machine that emuload runs on.
[[nodiscard]] const DeviceTable& TheDevices();

/// The devices in the order of the port list and the usage text: the real
/// ports in the table's order, then the stand-ins.
[[nodiscard]] std::vector<const PortDevice*> ShownOrder(const DeviceTable& devices);

}  // namespace emuload::port
