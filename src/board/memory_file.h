#pragma once

#include <string>

#include "board/sim_board.h"
#include "platform/result.h"

namespace emuload::board {

/// Loads the board's memory from `path` when the file exists. Fails when
/// it exists but cannot be read or is not exactly 8192 bytes; a missing
/// file leaves the memory as it is.
Status LoadMemory(const std::string& path, Memory& memory);

/// Writes the memory to `path` atomically: a temporary file beside it,
/// flushed to disk, then renamed over it. On failure `path` is untouched.
Status SaveMemory(const std::string& path, const Memory& memory);

}  // namespace emuload::board
