#pragma once

#include "app/command_line.h"
#include "app/image_file.h"
#include "app/run_state.h"
#include "platform/services.h"

namespace emuload::app {

/// One run of the program, from the banner to the exit code: opens the
/// link, carries out the run that `command_line` asks for and closes it.
/// Never throws: every way a run ends becomes a code. The runs of a watch
/// after the first leave the banner out. A programming run reads and
/// decodes its image once the port is open and before the board is switched
/// into programming mode, or takes `image`, the one that a watch read.
int RunProgram(platform::Services& services, const CommandLine& command_line, RunState& state, bool show_banner = true,
               const ImageOutcome* image = nullptr);

/// The settings that the image of `command_line` is loaded with.
[[nodiscard]] image::LoadSettings ImageSettings(const CommandLine& command_line);

}  // namespace emuload::app
