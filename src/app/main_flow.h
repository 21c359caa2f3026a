#pragma once

#include "app/command_line.h"
#include "app/run_state.h"
#include "platform/services.h"

namespace emuload::app {

/// One run of the program, from the banner to the exit code: opens the
/// link, carries out the run that `command_line` asks for and closes it.
/// Never throws: every way a run ends becomes a code. The runs of a watch
/// after the first leave the banner out.
int RunProgram(platform::Services& services, const CommandLine& command_line, RunState& state, bool show_banner = true);

/// Sets `SlowMode`, `SoundOn` and `WatchMode` from the options of `command_line`.
void ReadOptions(const CommandLine& command_line, RunFlags& flags);

}  // namespace emuload::app
