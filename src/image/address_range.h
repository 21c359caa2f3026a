#pragma once

#include <cstddef>
#include <cstdint>

namespace emuload::image {

/// The bytes that an image holds in an 8 KB board.
inline constexpr std::size_t kImageBytes = 8192;

/// Addresses First to Last, both included, in the image's own address
/// space: the addresses that its file gives (for a raw file, file offsets).
/// Image address base + k is board address k.
struct AddressRange {
  std::uint64_t First = 0;
  std::uint64_t Last = 0;
  bool operator==(const AddressRange&) const = default;
};

}  // namespace emuload::image
