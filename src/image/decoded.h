#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/address_range.h"

namespace emuload::image {

/// What decoding a file of records or an ELF file put into the memory.
struct Decoded {
  std::size_t DataBytes = 0;         ///< bytes stored, each address counted once
  std::uint64_t Lowest = 0;          ///< lowest image address stored
  std::uint64_t Highest = 0;         ///< highest image address stored
  std::vector<AddressRange> Ranges;  ///< the image addresses stored, lowest first
};

}  // namespace emuload::image
