#pragma once

#include <optional>
#include <string>

#include "app/program_state.h"
#include "platform/arguments.h"
#include "platform/services.h"

namespace emuload::app {

/// One run of the program, from the banner to the exit code: reads the
/// command line, opens the link, carries out one run and closes it. Never
/// throws: every way a run ends becomes a code. The runs of a watch after
/// the first leave the banner out.
int RunProgram(platform::Services& services, const platform::Arguments& arguments, ProgramState& state,
               bool show_banner = true);

/// Sets `SlowMode`, `SoundOn` and `WatchMode` from the words after the first.
void ReadOptions(const platform::Arguments& arguments, RunFlags& flags);

/// The image file that `arguments` ask to program, or nothing for the line
/// test, the reset run and a missing argument.
[[nodiscard]] std::optional<std::string> ImageFileOf(const platform::Arguments& arguments);

}  // namespace emuload::app
