#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/address_range.h"

namespace emuload::image {

/// What decoding an image file put into the memory.
struct Decoded {
  std::size_t DataBytes = 0;               ///< bytes stored, each address counted once
  std::vector<AddressRange> Ranges;        ///< the image addresses stored, lowest first
  std::vector<std::string> Warnings = {};  ///< what is programmed but probably not meant
  /// The image address where the file says the program starts (an Intel HEX
  /// record 03 or 05, an S7, S8 or S9 record, an ELF header's entry);
  /// nothing where it says none.
  std::optional<std::uint64_t> Start = std::nullopt;
};

}  // namespace emuload::image
