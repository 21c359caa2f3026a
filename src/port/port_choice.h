#pragma once

#include <any>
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

/// The keyword that starts a port value, up to its first ':' or '@',
/// lowered: "SIM:Board.bin" gives "sim".
[[nodiscard]] std::string PortKeyword(std::string_view text);

/// Whether `text` is `keyword` alone or `keyword` and a ':' with anything
/// after it, the keyword in any letter case.
[[nodiscard]] bool IsKeywordValue(std::string_view text, std::string_view keyword);

}  // namespace emuload::port
