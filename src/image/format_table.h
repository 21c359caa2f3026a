#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "image/decoded.h"
#include "image/file_bytes.h"
#include "image/format.h"
#include "image/record_lines.h"
#include "image/refusal.h"

namespace emuload::image {

/// Decodes a file whose first bytes `file` holds (read on as far as the
/// format needs) into `memory`, image address base + k at `memory`[k];
/// what the file does not give is left as it is. Data outside the window
/// is refused with where the file's data lies (`Refusal::DataSpan`): the
/// base that loads it is the placement rule's (`DecodePlaced`), which
/// offers it only when the file loads with it. A decoder names no base
/// itself (the fuzz checks stop one whose base does not load the file).
using Decoder = Result<Decoded, Refusal> (*)(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base);

/// One image format: all that the loader, -info, the usage text, the
/// completion and the window know of it. A new format is its decoder and
/// one entry in a table of them.
struct FormatEntry {
  Format Kind;
  /// The word that forces it: "ihex"; empty for a file that is no image,
  /// which is refused by name and never forced.
  std::string_view Word;
  /// The file names a file dialog offers for it: "*.hex *.ihx".
  std::string_view Patterns;
  /// How the usage text names its files: "Intel HEX", "an ELF executable".
  std::string_view Files;
  /// Told by its first bytes (a magic number): whether `head` begins as
  /// such a file does; nullptr when not told so.
  bool (*Magic)(std::span<const std::uint8_t> head);
  /// A format of lines: the dialect its lines are told and read by (the
  /// line machinery of `record_lines.h` reads them for the sniffing, the
  /// decoder and the completeness verdict); nullptr for any other.
  const RecordDialect* Dialect;
  Decoder Decode;
  /// Whether its images carry image addresses (records, ELF), which a
  /// `-base=` selects a window of; a raw file's ranges are file offsets.
  bool HasAddresses;
  /// Whether it is the fallback: the format of a file that nothing else
  /// tells (raw), named first among the words. One entry of a table is.
  bool Fallback;
  /// Whether its magic test is asked only once no format of lines of the
  /// table has told the file: a test that records pass too (text that is
  /// no image), which records must win over.
  bool AfterRecords = false;
};

/// Every format of the program; raw, the fallback, last. A file is told by
/// the magic numbers first, then by the record dialects in this order, then
/// by the magic tests asked after the records.
[[nodiscard]] std::span<const FormatEntry> FormatTable();

/// The entry of `format` in `table`; the fallback's for a format it does not hold.
[[nodiscard]] const FormatEntry& EntryOf(Format format, std::span<const FormatEntry> table = FormatTable());

/// The fallback entry of `table` (its last, when none says it is).
[[nodiscard]] const FormatEntry& FallbackOf(std::span<const FormatEntry> table = FormatTable());

/// The formats of `table` that a word forces (images, not files refused
/// by name), the fallback first: it is what a file is unless told otherwise.
[[nodiscard]] std::vector<const FormatEntry*> WordFormats(std::span<const FormatEntry> table = FormatTable());

/// The format that `word` forces, in any letter case; nothing for another word.
[[nodiscard]] std::optional<Format> FormatForWord(std::string_view word,
                                                  std::span<const FormatEntry> table = FormatTable());

/// Decodes `file` as `entry` says, through the placement rule
/// (`DecodePlaced`): what every format's result goes through.
Result<Decoded, Refusal> DecodeAs(const FormatEntry& entry, FileBytes& file, std::span<std::uint8_t> memory,
                                  std::uint32_t base);

}  // namespace emuload::image
