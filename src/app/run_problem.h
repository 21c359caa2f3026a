#pragma once

#include <optional>

#include "app/command_line.h"
#include "platform/services.h"

namespace emuload::app {

/// Where a run starts (a run of the command line, of a watch or of the
/// window, and "-info"): reports the run's own problem (`ProblemOf`) on
/// standard error, once, before any port or file is touched, and gives the
/// exit code that ends the run for it; nothing when the run can start.
[[nodiscard]] std::optional<int> RefuseUnusableRun(platform::Services& services, const Run& run);

}  // namespace emuload::app
