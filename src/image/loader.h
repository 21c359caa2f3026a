#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "image/address_range.h"
#include "image/file_bytes.h"
#include "image/format.h"
#include "image/format_table.h"
#include "image/refusal.h"

namespace emuload::image {

/// How an image file is to be loaded.
struct LoadSettings {
  /// The image address that goes to board address 0 (for a raw file, the file offset).
  std::uint32_t Base = 0;
  /// The byte at every board address that the file does not give.
  std::uint8_t Fill = 0;
  /// The format to read it as; nothing to tell it from the content.
  std::optional<Format> Forced = std::nullopt;
  /// The formats it may have: the program's own, or a test's.
  std::span<const FormatEntry> Formats = FormatTable();
};

/// An image file as it goes into the board: the one value that a run
/// programs, a watch's changed line tells and the window shows.
struct LoadedImage {
  Format Kind = Format::Raw;
  /// Whether its ranges are image addresses (its format's `HasAddresses`),
  /// not file offsets.
  bool HasAddresses = false;
  std::uint32_t Base = 0;
  std::uint8_t Fill = 0;
  /// The board memory, by board address: image address base + k at k,
  /// the fill where the file gives nothing.
  std::array<std::uint8_t, kImageBytes> Memory{};
  /// The image addresses that the file fills, lowest first, neighbours
  /// merged (for a raw file its offsets base onwards).
  std::vector<AddressRange> Ranges;
  /// The bytes that the file gives, each address counted once.
  std::size_t Bytes = 0;
  /// What is programmed but probably not meant: a raw file longer than the
  /// window or ending before it, a compressed file.
  std::vector<std::string> Warnings;
  /// The CRC-32 and the 16-bit sum of the 8 KB of `Memory`.
  std::uint32_t Crc32 = 0;
  std::uint16_t Sum16 = 0;
  /// Whether the file held no byte at all (a file its writer has only just created).
  bool Empty = false;
  /// The image address where the file says the program starts; nothing
  /// where it says none (a raw file never does).
  std::optional<std::uint64_t> Start;
};

/// Reads an image file from its source and decodes it. The first 8 KB
/// tell the format (`FormatOf`, by the formats of the settings) unless it
/// is forced; each format's decoder, through the placement rule (`DecodeAs`),
/// reads on as far as it needs (a raw file as far as its window and its
/// size need, a record file whole up to 1 MB, an ELF file as far as its
/// segments lie). A refusal says what kind it is: a file of records without
/// its end record is `Unfinished`.
Result<LoadedImage, Refusal> LoadImage(ByteSource& source, const LoadSettings& settings);

/// As above with `base` alone, and for a file held in memory.
Result<LoadedImage, Refusal> LoadImage(ByteSource& source, std::uint32_t base);
Result<LoadedImage, Refusal> LoadImage(std::span<const std::uint8_t> file, std::uint32_t base);

}  // namespace emuload::image
