#pragma once

#include <memory>

#include "port/machine.h"
#include "port/port_device.h"

namespace emuload::port {

/// The default base address of direct I/O.
inline constexpr unsigned kDefaultIoBase = 0x378;

/// A parallel port written directly at its base address.
struct IoSettings {
  unsigned Base = kDefaultIoBase;
};

/// The direct I/O device: "io" or "io:BASE" (hexadecimal, with or without
/// 0x); its list names the ports whose registers /proc/ioports shows.
[[nodiscard]] std::unique_ptr<PortDevice> MakeIoDevice(const Machine& machine);

}  // namespace emuload::port
