#pragma once

#include <memory>
#include <string>

#include "port/machine.h"
#include "port/port_device.h"

namespace emuload::port {

/// The default port: the first parallel port through ppdev.
inline constexpr const char* kDefaultDevice = "/dev/parport0";

/// A parallel port through ppdev, named by its device node ("/dev/parport0").
struct PpdevSettings {
  std::string Node;
};

/// The ppdev device: any value that starts with '/', a device path; its
/// list names every ppdev node, and the ports the kernel knows that have none.
[[nodiscard]] std::unique_ptr<PortDevice> MakePpdevDevice(const Machine& machine);

}  // namespace emuload::port
