#pragma once

#include <string>

#include "app/run_events.h"
#include "app/run_state.h"
#include "link/link.h"
#include "platform/services.h"

namespace emuload::app {

/// Reads `file_name` into the image buffer and writes all 8192 bytes into
/// the board, from the top address down, with the progress dots. A file
/// that cannot be opened returns the board to read mode and ends the run
/// with exit code 2; a read that fails returns it to read mode and ends
/// through `FatalError`. `events` hears of the pass, each dot and a halt.
void ProgramImage(platform::Services& services, link::Link& link, ImageState& image, const std::string& file_name,
                  RunEvents& events);

}  // namespace emuload::app
