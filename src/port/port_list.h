#pragma once

#include <string>
#include <vector>

#include "platform/line_sink.h"
#include "port/device_table.h"
#include "port/port_device.h"
#include "port/port_probe.h"

namespace emuload::port {

/// Every port that the devices of `devices` list, without opening or
/// claiming any: the real ports first, in the table's order (for the
/// built-in devices: the ppdev nodes and the ports that the kernel knows
/// but has no node for, the parallel ports that direct I/O reaches, the USB
/// adapters, an FT2232H once per channel), then the stand-ins (the
/// simulated board, which is always there).
[[nodiscard]] std::vector<PortEntry> ListPorts(const DeviceTable& devices);

/// The ports of the machine that emuload runs on, of every device; also
/// what the window looks at again to see a port come or go.
[[nodiscard]] std::vector<PortEntry> ListPorts();

/// Whether `entries` hold a real port: one that is not a stand-in.
[[nodiscard]] bool HasRealPort(const std::vector<PortEntry>& entries);

/// The list as the console shows it: one line per entry, the value first
/// (padded, so the descriptions line up), then what it is and whether this
/// user may open it now, with the fix where not; and, when there is no real
/// port, a last line that says so, naming the devices of `devices` that ask
/// to be named there (`PortDevice::WhenNoneFound`).
[[nodiscard]] std::vector<std::string> PortListLines(const DeviceTable& devices, const std::vector<PortEntry>& entries);

/// Writes `PortListLines` of `entries` to `lines`, one line each.
void PrintPortList(platform::LineSink& lines, const DeviceTable& devices, const std::vector<PortEntry>& entries);

}  // namespace emuload::port
