#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace emuload::image {

/// The formats an image file may have.
enum class Format {
  Raw,       ///< bytes as they go into the board, file byte k at address k
  IntelHex,  ///< Intel HEX records (":LLAAAATT...CC")
  SRecord,   ///< Motorola S-records ("S1...", "S2...", "S3...")
};

/// The name of a format as the console shows it.
[[nodiscard]] const char* FormatName(Format format);

/// Whether a file that begins with `head` is to be read as records, and
/// which: every byte of it is printable ASCII, a tab, CR or LF, and its
/// first line begins as a record does (':' and hex digits, or 'S', a
/// digit and hex digits). Anything else, a binary that happens to begin
/// with ':' or 'S' among it, is a raw image.
[[nodiscard]] Format FormatOf(std::span<const std::uint8_t> head);

/// What decoding records put into the memory.
struct Decoded {
  std::size_t DataBytes = 0;  ///< bytes stored, each address counted once
  unsigned Lowest = 0;        ///< lowest address stored (when DataBytes > 0)
  unsigned Highest = 0;       ///< highest address stored (when DataBytes > 0)
};

/// Decodes the whole file `text` of records in `format` into `memory` at
/// their addresses; bytes no record gives are left as they are. Strict:
/// every line must be a well-formed record with a correct checksum, the
/// file must end with an end record (Intel HEX: type 01; S-records: S7, S8
/// or S9, or a count record S5 or S6 as the last record), data must lie inside `memory`, and
/// records that give one address two different bytes are refused. The
/// failure's reason names the line ("line 3: wrong checksum ...").
Result<Decoded> DecodeRecords(Format format, std::span<const std::uint8_t> text, std::span<std::uint8_t> memory);

}  // namespace emuload::image
