#pragma once

#include <string>

#include "port/device_table.h"

namespace emuload::port {

/// The usage text's lines of the port values, one entry per device in the
/// port list's order: its forms, then what they select in a column of their
/// own (on the next line where the forms are too wide). Each line ends in
/// a newline.
[[nodiscard]] std::string PortUsageLines(const DeviceTable& devices = TheDevices());

}  // namespace emuload::port
