#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/address_range.h"
#include "image/file_bytes.h"

namespace emuload::image {

/// What a raw file gave.
struct RawImage {
  std::size_t Bytes = 0;              ///< file bytes in the board's window
  std::vector<AddressRange> Ranges;   ///< their file offsets (none, or one range)
  std::vector<std::string> Warnings;  ///< file bytes past the window, or none in it
};

/// Reads a raw image into `memory`: board byte k is file byte base + k;
/// what the file does not reach is left as it is. `file` holds the first
/// bytes read; the rest is read on from its source without being kept, up
/// to the window's end and past it as far as is needed to tell the file's
/// size for the warning that not all of it is programmed.
RawImage LoadRaw(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base);

}  // namespace emuload::image
