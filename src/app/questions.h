#pragma once

#include <optional>

#include "app/command_line.h"
#include "app/usage.h"
#include "platform/services.h"

namespace emuload::app {

/// Answers the words that ask something of the program rather than of the
/// board ("--help", "--version", "-info IMAGE"), before any port, memory
/// file or trace is opened; `ports` is what the usage text tells of the port values. Gives
/// the exit code, or nothing when `command_line` asks for a run.
[[nodiscard]] std::optional<int> AnswerQuestion(platform::Services& services, const CommandLine& command_line,
                                                const PortUsage& ports);

/// Names on standard error each word that the run passes over, and refuses
/// a word that must not be passed over (a misspelt -base, -port, -fill,
/// -format): false then, with the refusal told, before anything is touched.
[[nodiscard]] bool TellWords(platform::Services& services, const CommandLine& command_line);

}  // namespace emuload::app
