#include "app/questions.h"

#include <variant>

#include "app/end_codes.h"
#include "app/info_run.h"
#include "app/main_flow.h"
#include "app/run_problem.h"

namespace emuload::app {
namespace {

/// `-info`: its words told, its problem refused, then what its image holds.
int AnswerInfo(platform::Services& services, const CommandLine& command_line, const InfoRun& info) {
  if (!TellWords(services, command_line)) {
    return exit_codes::kPortUnavailable;
  }
  if (const std::optional<int> refused = RefuseUnusableRun(services, command_line.Asked)) {
    return *refused;
  }
  if (info.Image.File.empty()) {
    services.ReportError("-info needs an image file: emuload -info IMAGE [-base=ADDR]");
    return exit_codes::kCannotOpenImage;
  }
  try {
    return RunInfo(services, info.Image.File, info.Image.Loading());
  } catch (const platform::ProgramEnd& end) {
    return end.Code;
  }
}

}  // namespace

std::optional<int> AnswerQuestion(platform::Services& services, const CommandLine& command_line,
                                  const PortUsage& ports) {
  if (std::holds_alternative<HelpRun>(command_line.Asked)) {
    services.WriteText(UsageText(ports));
    return exit_codes::kCompleted;
  }
  if (std::holds_alternative<VersionRun>(command_line.Asked)) {
    services.WriteText(VersionText());
    return exit_codes::kCompleted;
  }
  if (const InfoRun* info = std::get_if<InfoRun>(&command_line.Asked)) {
    return AnswerInfo(services, command_line, *info);
  }
  return std::nullopt;
}

bool TellWords(platform::Services& services, const CommandLine& command_line) {
  if (!command_line.ImageComesFirst.empty()) {
    services.ReportError(command_line.ImageComesFirst);
  }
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
