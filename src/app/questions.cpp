#include "app/questions.h"

#include "app/end_codes.h"
#include "app/info_run.h"
#include "app/main_flow.h"
#include "app/run_problem.h"

namespace emuload::app {

std::optional<int> AnswerQuestion(platform::Services& services, const CommandLine& command_line,
                                  const PortUsage& ports) {
  switch (command_line.Kind) {
    case RunKind::Help:
      services.WriteText(UsageText(ports));
      return exit_codes::kCompleted;
    case RunKind::Version:
      services.WriteText(VersionText());
      return exit_codes::kCompleted;
    case RunKind::Info:
      if (!TellWords(services, command_line)) {
        return exit_codes::kPortUnavailable;
      }
      if (const std::optional<int> refused = RefuseUnusableRun(services, command_line)) {
        return refused;
      }
      if (command_line.ImageFile.empty()) {
        services.ReportError("-info needs an image file: emuload -info IMAGE [-base=ADDR]");
        return exit_codes::kCannotOpenImage;
      }
      try {
        return RunInfo(services, command_line.ImageFile, ImageSettings(command_line));
      } catch (const platform::ProgramEnd& end) {
        return end.Code;
      }
    default:
      return std::nullopt;
  }
}

bool TellWords(platform::Services& services, const CommandLine& command_line) {
  for (const std::string& line : command_line.PassedOver) {
    services.ReportError(line);
  }
  if (!command_line.WordProblem.empty()) {
    services.ReportError(command_line.WordProblem);
    return false;
  }
  return true;
}

}  // namespace emuload::app
