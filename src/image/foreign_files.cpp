#include "image/foreign_files.h"

#include <algorithm>
#include <array>
#include <string>

#include "image/format_table.h"
#include "image/record_lines.h"

namespace emuload::image {
namespace {

constexpr std::array<std::uint8_t, 5> kO65Magic = {0x01, 0x00, 'o', '6', '5'};
constexpr std::size_t kByteOrderMarkBytes = 2;
/// How many code units after the byte-order mark are looked at: enough for
/// the start of any record.
constexpr std::size_t kUnitsLooked = 4;
constexpr unsigned kBitsPerByte = 8;
constexpr unsigned kFirstNonAscii = 0x80;

/// The first code units of UTF-16 text after its byte-order mark, as long
/// as they are ASCII, as 8-bit text.
std::string AsciiHead(std::span<const std::uint8_t> head, bool big_endian) {
  std::string text;
  for (std::size_t at = kByteOrderMarkBytes; at + 1 < head.size() && text.size() < kUnitsLooked; at += 2) {
    const unsigned unit = big_endian ? (unsigned{head[at]} << kBitsPerByte) | head[at + 1]
                                     : (unsigned{head[at + 1]} << kBitsPerByte) | head[at];
    if (unit == 0 || unit >= kFirstNonAscii) {
      break;
    }
    text += static_cast<char>(unit);
  }
  return text;
}

}  // namespace

bool IsO65(std::span<const std::uint8_t> head) {
  return head.size() >= kO65Magic.size() && std::equal(kO65Magic.begin(), kO65Magic.end(), head.begin());
}

Result<Decoded, Refusal> RefuseO65(FileBytes& /*file*/, std::span<std::uint8_t> /*memory*/, std::uint32_t /*base*/) {
  Refusal refusal{Format::O65, "not an image (link it first: ld65 makes a binary or a HEX file of it)", 0,
                  std::nullopt};
  refusal.What = "an o65 object file";
  return refusal;
}

bool IsUtf16Records(std::span<const std::uint8_t> head) {
  if (head.size() < kByteOrderMarkBytes) {
    return false;
  }
  const bool little_endian = head[0] == 0xFF && head[1] == 0xFE;
  const bool big_endian = head[0] == 0xFE && head[1] == 0xFF;
  if (!little_endian && !big_endian) {
    return false;
  }
  // Records, as their dialects tell them, and not a binary that merely
  // begins with those two bytes (an erased part's 0xFF).
  const std::string text = AsciiHead(head, big_endian);
  for (const FormatEntry& entry : FormatTable()) {
    if (entry.Dialect != nullptr && entry.Dialect->BeginsAs(text, true)) {
      return true;
    }
  }
  return false;
}

Result<Decoded, Refusal> RefuseUtf16(FileBytes& /*file*/, std::span<std::uint8_t> /*memory*/, std::uint32_t /*base*/) {
  Refusal refusal{Format::Utf16Text,
                  "whose records must be ASCII or UTF-8 text (it begins with a byte-order mark); save it as either, as "
                  "assemblers and linkers write them",
                  0, std::nullopt};
  refusal.What = "a UTF-16 text file";
  return refusal;
}

}  // namespace emuload::image
