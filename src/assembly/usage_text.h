#pragma once

#include <string>

#include "app/usage.h"

namespace emuload::assembly {

/// What the usage text tells of the port values, from the port devices.
[[nodiscard]] app::PortUsage PortUsage();

/// The usage text of "--help", with the port values of the port devices.
[[nodiscard]] std::string UsageText();

}  // namespace emuload::assembly
