#pragma once

#include <string>

#include "app/image_file.h"
#include "app/run_events.h"
#include "app/run_state.h"
#include "link/link.h"
#include "platform/services.h"

namespace emuload::app {

/// Puts the image that one read of `file_name` gave (`loaded`) into the
/// image buffer and writes all 8192 bytes into the board, from the top
/// address down, with the progress dots; the board is in programming mode.
/// A file that could not be opened or decoded returns the board to read
/// mode and ends the run with exit code 2; a decoding error is also
/// reported on standard error as "emuload: FILE:LINE: reason", and the
/// loader's warnings (a raw file longer than the board, a compressed file)
/// there too. A read that failed returns it to read mode and ends through
/// `FatalError`. `events` hears of the pass, each dot and a halt.
void ProgramImage(platform::Services& services, link::Link& link, ImageState& image, const std::string& file_name,
                  const ImageOutcome& loaded, RunEvents& events);

}  // namespace emuload::app
