#pragma once

#include <optional>
#include <string>

#include "board/sim_board.h"

namespace emuload::board {

/// Loads the board's memory from `path` when the file exists. Gives an
/// error text when it exists but cannot be read or is not exactly 8192
/// bytes; a missing file leaves the memory as it is.
[[nodiscard]] std::optional<std::string> LoadMemory(const std::string& path, Memory& memory);

/// Writes the memory to `path` atomically: a temporary file beside it,
/// flushed to disk, then renamed over it. Gives an error text on failure,
/// and `path` is then untouched.
[[nodiscard]] std::optional<std::string> SaveMemory(const std::string& path, const Memory& memory);

}  // namespace emuload::board
