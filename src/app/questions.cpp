#include "app/questions.h"

#include "app/end_codes.h"
#include "app/usage.h"

namespace emuload::app {

std::optional<int> AnswerQuestion(platform::Services& services, const CommandLine& command_line) {
  switch (command_line.Kind) {
    case RunKind::Help:
      services.WriteText(UsageText());
      return exit_codes::kCompleted;
    case RunKind::Version:
      services.WriteText(VersionText());
      return exit_codes::kCompleted;
    default:
      return std::nullopt;
  }
}

}  // namespace emuload::app
