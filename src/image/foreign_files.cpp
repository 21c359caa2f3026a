#include "image/foreign_files.h"

#include <algorithm>
#include <array>

namespace emuload::image {
namespace {

constexpr std::array<std::uint8_t, 5> kO65Magic = {0x01, 0x00, 'o', '6', '5'};
/// The byte-order mark and one code unit after it.
constexpr std::size_t kUtf16Head = 4;

bool BeginsARecord(std::uint8_t ch) { return ch == ':' || ch == 'S'; }

}  // namespace

bool IsO65(std::span<const std::uint8_t> head) {
  return head.size() >= kO65Magic.size() && std::equal(kO65Magic.begin(), kO65Magic.end(), head.begin());
}

Result<Decoded, Refusal> RefuseO65(FileBytes& /*file*/, std::span<std::uint8_t> /*memory*/, std::uint32_t /*base*/) {
  return Refusal{Format::O65,
                 "an o65 object file, not an image (link it first: ld65 makes a binary or a HEX file of it)", 0,
                 std::nullopt};
}

bool IsUtf16Records(std::span<const std::uint8_t> head) {
  if (head.size() < kUtf16Head) {
    return false;
  }
  const bool little_endian = head[0] == 0xFF && head[1] == 0xFE && BeginsARecord(head[2]) && head[3] == 0;
  const bool big_endian = head[0] == 0xFE && head[1] == 0xFF && head[2] == 0 && BeginsARecord(head[3]);
  return little_endian || big_endian;
}

Result<Decoded, Refusal> RefuseUtf16(FileBytes& /*file*/, std::span<std::uint8_t> /*memory*/, std::uint32_t /*base*/) {
  return Refusal{Format::Utf16Text,
                 "records saved as UTF-16 text (it begins with a UTF-16 byte-order mark); save the file as ASCII or "
                 "UTF-8, as assemblers and linkers write it",
                 0, std::nullopt};
}

}  // namespace emuload::image
