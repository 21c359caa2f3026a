#include "image/compression.h"

#include <algorithm>
#include <array>
#include <vector>

namespace emuload::image {
namespace {

/// A compressor and the bytes that its files begin with.
struct Magic {
  std::string_view Name;
  std::vector<std::uint8_t> Bytes;
};

bool BeginsWith(std::span<const std::uint8_t> head, const std::vector<std::uint8_t>& magic) {
  return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin());
}

/// bzip2: "BZh" and the block size, a digit 1 to 9.
bool IsBzip2(std::span<const std::uint8_t> head) {
  constexpr std::size_t kSizeDigit = 3;
  return BeginsWith(head, {'B', 'Z', 'h'}) && head.size() > kSizeDigit && head[kSizeDigit] >= '1' &&
         head[kSizeDigit] <= '9';
}

}  // namespace

std::optional<std::string_view> CompressionOf(std::span<const std::uint8_t> head) {
  static const std::array<Magic, 6> kMagics = {{
      {"gzip", {0x1F, 0x8B}},
      {"xz", {0xFD, '7', 'z', 'X', 'Z', 0x00}},
      {"zip", {'P', 'K', 0x03, 0x04}},
      {"zip", {'P', 'K', 0x05, 0x06}},  // an empty archive
      {"zstd", {0x28, 0xB5, 0x2F, 0xFD}},
      {"zip", {'P', 'K', 0x07, 0x08}},  // a spanned archive
  }};
  for (const Magic& magic : kMagics) {
    if (BeginsWith(head, magic.Bytes)) {
      return magic.Name;
    }
  }
  if (IsBzip2(head)) {
    return "bzip2";
  }
  return std::nullopt;
}

}  // namespace emuload::image
