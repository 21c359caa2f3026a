#pragma once

#include <string>

#include "app/program_state.h"
#include "link/link.h"
#include "platform/services.h"

namespace emuload::app {

/// Reads `file_name` into the image buffer and writes all 8192 bytes into
/// the board, from the top address down, with the progress dots. A file
/// that cannot be opened returns the board to read mode and ends the run
/// with exit code 2.
void ProgramImage(platform::Services& services, link::Link& link, ImageState& image, const std::string& file_name);

}  // namespace emuload::app
