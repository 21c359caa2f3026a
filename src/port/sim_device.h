#pragma once

#include <memory>
#include <string>

#include "port/machine.h"
#include "port/port_device.h"

namespace emuload::port {

/// The simulated board, its memory kept in `MemoryFile` where that is not empty.
struct SimSettings {
  std::string MemoryFile;
};

/// The simulated board: "sim", or "sim:FILE" with its memory kept in FILE;
/// always there, a stand-in for a real port.
[[nodiscard]] std::unique_ptr<PortDevice> MakeSimDevice(const Machine& machine);

}  // namespace emuload::port
