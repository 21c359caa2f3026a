#pragma once

#include <any>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "port/device_table.h"

namespace emuload::port {

/// The port that EMULOAD_PORT (or -port=) selects: its device, and the
/// settings that the device read from the value.
struct PortChoice {
  const PortDevice* Device = nullptr;
  std::any Settings;
};

/// Reads a port setting (null when unset) with the device of `devices` that
/// takes it; empty or unset is the table's default. The keywords of the
/// values (sim, io, ftdi) may be written in any letter case; what follows
/// them keeps its own.
Result<PortChoice> ParsePortChoice(const char* value, const DeviceTable& devices = TheDevices());

/// The choice of the window's own entry of the device named `name` (its
/// `OwnWindowEntry`), with `setting` in the entry's field, as the device
/// makes its settings of it (never spelt out as a value and read back);
/// nothing when no device of `devices` has that name and an entry.
[[nodiscard]] std::optional<PortChoice> OwnEntryChoice(std::string_view name, const std::string& setting,
                                                       const DeviceTable& devices = TheDevices());

}  // namespace emuload::port
