#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"
#include "image/decoded.h"
#include "image/file_bytes.h"
#include "image/refusal.h"

namespace emuload::image {

/// Reads a raw image into `memory`: board byte k is file byte base + k;
/// what the file does not reach is left as it is. `file` holds the first
/// bytes read; the rest is read on from its source without being kept, up
/// to the window's end and past it as far as is needed to tell the file's
/// size for the warning that not all of it is programmed. Its range is its
/// file offsets in the window (none, or one range); a compressed file, and
/// file bytes past the window, give warnings. A file that ends at or before
/// a base above 0 is refused: for a raw file the base is a file offset.
Result<Decoded, Refusal> DecodeRaw(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base);

}  // namespace emuload::image
