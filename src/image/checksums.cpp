#include "image/checksums.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "text/numbers.h"

namespace emuload::image {
namespace {
constexpr int kCrc32Digits = 8;
constexpr int kSum16Digits = 4;
}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes a length of type uInt; an image is far below it, but a
  // longer span is taken in pieces all the same.
  constexpr std::size_t kLargestPiece = std::numeric_limits<uInt>::max();
  while (!bytes.empty()) {
    const std::size_t piece = std::min(bytes.size(), kLargestPiece);
    crc = crc32(crc, bytes.data(), static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<std::uint32_t>(crc);
}

std::uint16_t Sum16(std::span<const std::uint8_t> bytes) {
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) {
    sum += byte;
  }
  return static_cast<std::uint16_t>(sum);
}

std::string Crc32Text(std::uint32_t crc) { return text::HexText(crc, kCrc32Digits, text::HexPrefix::Bare); }

std::string Sum16Text(std::uint16_t sum) { return text::HexText(sum, kSum16Digits, text::HexPrefix::Bare); }

}  // namespace emuload::image
