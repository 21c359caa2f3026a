#pragma once

#include "app/command_line.h"
#include "app/image_file.h"
#include "app/run_state.h"
#include "platform/services.h"

namespace emuload::app {

/// One run of the program, from the banner to the exit code: tells the
/// words passed over, refuses a run that cannot start, then opens the link,
/// carries out the run that `command_line` asks for (each kind its own
/// way: the line test, the reset run, the programming run) and closes it.
/// Never throws: every way a run ends becomes a code. The runs of a watch
/// after the first leave the banner and the words out. A programming run
/// reads and decodes its image once the port is open and before the board
/// is switched into programming mode, or takes `image`, the one that a
/// watch read.
int RunProgram(platform::Services& services, const CommandLine& command_line, RunState& state, bool show_banner = true,
               const ImageOutcome* image = nullptr);

}  // namespace emuload::app
