#include "app/run_problem.h"

#include "app/end_codes.h"

namespace emuload::app {

std::optional<int> RefuseUnusableRun(platform::Services& services, const Run& run) {
  const std::string problem = ProblemOf(run);
  if (problem.empty()) {
    return std::nullopt;
  }
  services.ReportError(problem);
  return exit_codes::kPortUnavailable;
}

}  // namespace emuload::app
