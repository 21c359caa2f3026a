#include "image/raw_image.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "image/compression.h"
#include "image/hex_text.h"

namespace emuload::image {
namespace {

/// How much more of a raw file each read asks for.
constexpr std::size_t kReadChunk = std::size_t{64} << 10;
/// How far past the window a raw file is read to tell its size: a file
/// that goes on further (a device, an endless pipe) is "more than" this.
constexpr std::uint64_t kSizeCountLimit = std::uint64_t{16} << 20;

/// Copies the part of a piece of the file, at file offset `at`, that lies
/// in the window into the memory.
void TakeWindow(std::span<const std::uint8_t> piece, std::uint64_t at, std::span<std::uint8_t> memory,
                std::uint64_t base) {
  const std::uint64_t first = std::max(at, base);
  const std::uint64_t end = std::min(at + piece.size(), base + memory.size());
  if (first >= end) {
    return;
  }
  std::copy(piece.begin() + static_cast<std::ptrdiff_t>(first - at),
            piece.begin() + static_cast<std::ptrdiff_t>(end - at),
            memory.begin() + static_cast<std::ptrdiff_t>(first - base));
}

}  // namespace

Result<Decoded, Refusal> DecodeRaw(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base) {
  Decoded raw;
  if (const std::optional<std::string_view> compressor = CompressionOf(file.Bytes())) {
    raw.Warnings.push_back("a " + std::string(*compressor) +
                           "-compressed file, programmed as its raw bytes (decompress it first)");
  }
  const std::uint64_t window_end = std::uint64_t{base} + memory.size();
  TakeWindow(file.Bytes(), 0, memory, base);
  std::uint64_t size = file.Bytes().size();
  bool ended = file.Ended();
  // A source that knows its size (a regular file) is seeked to the window
  // and read no further than its end; any other is read on, and past the
  // window as far as is needed to tell its size.
  const std::optional<std::uint64_t> known = file.Source().Size();
  if (!ended && base > size) {
    const std::uint64_t ahead = known ? std::min<std::uint64_t>(base, std::max(*known, size)) - size : base - size;
    const std::uint64_t passed = file.Source().Skip(ahead);
    size += passed;
    ended = passed < ahead;
  }
  const std::uint64_t read_to = known ? window_end : window_end + kSizeCountLimit;
  std::vector<std::uint8_t> piece;
  while (!ended && size < read_to) {
    piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, read_to - size)));
    const std::size_t got = file.Source().Read(piece);
    TakeWindow(std::span(piece).first(got), size, memory, base);
    size += got;
    ended = got < piece.size();
  }
  if (known && *known >= size) {
    size = *known;
    ended = true;
  }

  raw.DataBytes = size > base ? static_cast<std::size_t>(std::min<std::uint64_t>(size - base, memory.size())) : 0;
  if (raw.DataBytes > 0) {
    raw.Ranges.push_back({base, base + raw.DataBytes - 1});
  }
  const std::string size_text = (ended ? "" : "more than ") + std::to_string(size) + " bytes";
  if (size > window_end) {
    if (base == 0) {
      raw.Warnings.push_back("a raw image of " + size_text + ": only its first " + std::to_string(memory.size()) +
                             " are programmed (-base=OFFSET programs the " + std::to_string(memory.size()) +
                             " from that file offset on)");
    } else {
      raw.Warnings.push_back("a raw image of " + size_text + ": only its bytes " + AddressText(base) + "-" +
                             AddressText(window_end - 1) + " are programmed");
    }
  } else if (raw.DataBytes == 0 && base > 0) {
    // Programming nothing but the fill is never what was meant: the base
    // was taken for the address the image was built for.
    const std::string instead = size <= memory.size() ? "leave -base out to program it from its first byte"
                                                      : "-base=OFFSET takes " + std::to_string(memory.size()) +
                                                            " bytes from a file offset below " + std::to_string(size);
    return Refusal{Format::Raw,
                   "a raw image of " + size_text + " ends before -base=" + AddressText(base) +
                       ": for a raw file -base is a file offset, not the address the image is built for; " + instead,
                   0, std::nullopt};
  }
  return raw;
}

}  // namespace emuload::image
