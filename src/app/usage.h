#pragma once

#include <string>

namespace emuload::app {

/// The usage text of "--help": every word and option, and EMULOAD_PORT.
[[nodiscard]] std::string UsageText();

/// The text of "--version": the name and version, and the license.
[[nodiscard]] std::string VersionText();

}  // namespace emuload::app
