#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "image/decoded.h"
#include "image/file_bytes.h"
#include "image/format.h"
#include "image/record_lines.h"
#include "image/refusal.h"

namespace emuload::image {

/// Decodes a file whose first bytes `file` holds (read on as far as the
/// format needs) into `memory`, image address base + k at `memory`[k];
/// what the file does not give is left as it is.
using Decoder = Result<Decoded, Refusal> (*)(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base);

/// One image format: all that the loader, -info, the usage text and the
/// window know of it. A new format is its decoder and one entry here.
struct FormatEntry {
  Format Kind;
  /// As the console shows it: "Intel HEX".
  std::string_view Name;
  /// The word that forces it: "ihex".
  std::string_view Word;
  /// The file names a file dialog offers for it: "*.hex *.ihx".
  std::string_view Patterns;
  /// Told by its first bytes (a magic number): whether `head` begins as
  /// such a file does; nullptr when not told so.
  bool (*Magic)(std::span<const std::uint8_t> head);
  /// Told by its lines: the dialect of records; nullptr when not told so.
  const RecordDialect* Dialect;
  Decoder Decode;
};

/// Every format; raw, told by nothing (the format of anything else), last.
/// A file is told by the magic numbers first, then by the record dialects
/// in this order.
[[nodiscard]] std::span<const FormatEntry> FormatTable();

/// The entry of `format`.
[[nodiscard]] const FormatEntry& EntryOf(Format format);

/// The format that `word` forces, in any letter case; nothing for another word.
[[nodiscard]] std::optional<Format> FormatForWord(std::string_view word);

}  // namespace emuload::image
