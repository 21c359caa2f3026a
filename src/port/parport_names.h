#pragma once

#include <string>
#include <vector>

#include "port/port_probe.h"

namespace emuload::port {

/// `value` as "0x378", the way port names and lists write addresses.
[[nodiscard]] std::string HexText(unsigned value);

/// The port of `ports` named `name` ("parport0"), or null.
[[nodiscard]] const KernelParport* FindParport(const std::vector<KernelParport>& ports, const std::string& name);

/// "parallel port parport0 at 0x378", without the address where `port`
/// (which may be null) has none.
[[nodiscard]] std::string ParportDescription(const KernelParport* port, const std::string& name);

}  // namespace emuload::port
