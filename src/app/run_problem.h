#pragma once

#include <optional>

#include "app/command_line.h"
#include "platform/services.h"

namespace emuload::app {

/// Where a run starts (a run of the command line, of a watch or of the
/// window, and "-info"): reports `CommandLine::Problem` on standard error, once, before
/// any port or file is touched, and gives the exit code that ends the run
/// for it; nothing when the run can start.
[[nodiscard]] std::optional<int> RefuseUnusableRun(platform::Services& services, const CommandLine& command_line);

}  // namespace emuload::app
