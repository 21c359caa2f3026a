#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/address_range.h"

namespace emuload::image {

/// What decoding an image file put into the memory.
struct Decoded {
  std::size_t DataBytes = 0;               ///< bytes stored, each address counted once
  std::vector<AddressRange> Ranges;        ///< the image addresses stored, lowest first
  std::vector<std::string> Warnings = {};  ///< what is programmed but probably not meant
};

}  // namespace emuload::image
