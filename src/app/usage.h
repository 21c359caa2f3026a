#pragma once

#include <string>

namespace emuload::app {

/// What the usage text tells of the port values, which the port devices give.
struct PortUsage {
  /// The lines of the values, each with its newline.
  std::string Lines;
  /// The port of an empty value.
  std::string Default;
};

/// The usage text of "--help": every word and option, and EMULOAD_PORT.
[[nodiscard]] std::string UsageText(const PortUsage& ports);

/// The text of "--version": the name and version, and the license.
[[nodiscard]] std::string VersionText();

}  // namespace emuload::app
