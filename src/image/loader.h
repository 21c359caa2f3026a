#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "image/address_range.h"
#include "image/file_bytes.h"
#include "image/format.h"
#include "image/refusal.h"
#include "base/result.h"

namespace emuload::image {

/// An image file as it goes into the board.
struct LoadedImage {
  Format Kind = Format::Raw;
  /// The board memory, by board address: image address base + k at k,
  /// zeros where the file gives nothing.
  std::array<std::uint8_t, kImageBytes> Memory{};
  /// The image addresses that the file fills, lowest first, neighbours
  /// merged (for a raw file its offsets base onwards).
  std::vector<AddressRange> Ranges;
  /// The bytes that the file gives, each address counted once.
  std::size_t Bytes = 0;
  /// What is programmed but probably not meant: a raw file longer than the
  /// window or ending before it, a compressed file.
  std::vector<std::string> Warnings;
};

/// Reads an image file from its source and decodes it, with `base` the
/// image address that goes to board address 0. The first 8 KB tell the
/// format (`FormatOf`); a raw file is read as far as its window and its
/// size need, a record file whole (up to 1 MB, far more than any 8 KB
/// image needs), an ELF file as far as its segments lie.
Result<LoadedImage, Refusal> LoadImage(ByteSource& source, std::uint32_t base);

/// As above, for a file held in memory.
Result<LoadedImage, Refusal> LoadImage(std::span<const std::uint8_t> file, std::uint32_t base);

}  // namespace emuload::image
