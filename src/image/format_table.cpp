/*
 * Holds the table of image formats and the lookups that turn a format or a word into an entry's
 * data. Each lookup scans the span it is given from the front, so the first match wins and another
 * table can stand in for the built-in one. EntryOf, FallbackOf and WordFormats hand out references
 * or pointers into that table, which must outlive them. DecodeAs runs an entry's decoder through
 * the placement rule.
 */
#include "image/format_table.h"

#include <algorithm>
#include <array>

#include "image/elf_image.h"
#include "image/foreign_files.h"
#include "image/intel_hex.h"
#include "image/placement.h"
#include "image/raw_image.h"
#include "image/record_decoding.h"
#include "image/srecord.h"

namespace emuload::image {
namespace {

constexpr std::array<std::uint8_t, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};

bool IsElf(std::span<const std::uint8_t> head) {
  // The size test must come first: std::equal would read four bytes of head however short it is.
  return head.size() >= kElfMagic.size() && std::equal(kElfMagic.begin(), kElfMagic.end(), head.begin());
}

char Lowered(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Kind, word, dialog patterns, the usage's name of its files, magic test,
// dialect of lines, decoder, whether it has image addresses, whether it is
// the fallback. A new format is one line here (and its header's include).
const auto kFormats = std::to_array<FormatEntry>({
    {Format::IntelHex, "ihex", "*.hex *.ihx *.ihex *.h86", "Intel HEX", nullptr, &kIntelHexDialect,
     LinesDecoder<kIntelHexDialect>, true, false},
    {Format::SRecord, "srec", "*.srec *.s19 *.s28 *.s37 *.mot *.s", "S-records", nullptr, &kSRecordDialect,
     LinesDecoder<kSRecordDialect>, true, false},
    {Format::Elf, "elf", "*.elf *.out", "an ELF executable", IsElf, nullptr, DecodeElfOnce, true, false},
    // Files that are no image, told by their first bytes and refused by name; no word forces them.
    {Format::O65, "", "", "", IsO65, nullptr, RefuseO65, false, false},
    {Format::Utf16Text, "", "", "", IsUtf16Records, nullptr, RefuseUtf16, false, false},
    {Format::Text, "", "", "", IsPlainText, nullptr, RefuseText, false, false, true},
    {Format::Raw, "raw", "*.bin *.rom *.img", "raw bytes", nullptr, nullptr, DecodeRaw, false, true},
});

}  // namespace

std::span<const FormatEntry> FormatTable() { return kFormats; }

const FormatEntry& FallbackOf(std::span<const FormatEntry> table) {
  const auto found = std::find_if(table.begin(), table.end(), [](const FormatEntry& entry) { return entry.Fallback; });
  // Needs a table of at least one entry, since back() on an empty span is undefined.
  return found == table.end() ? table.back() : *found;
}

const FormatEntry& EntryOf(Format format, std::span<const FormatEntry> table) {
  const auto found =
      std::find_if(table.begin(), table.end(), [format](const FormatEntry& entry) { return entry.Kind == format; });
  return found == table.end() ? FallbackOf(table) : *found;
}

std::vector<const FormatEntry*> WordFormats(std::span<const FormatEntry> table) {
  std::vector<const FormatEntry*> formats;
  for (const FormatEntry& entry : table) {
    if (!entry.Word.empty()) {
      // The fallback goes to the front wherever it stands: the built-in table gives raw, ihex,
      // srec, elf.
      formats.insert(entry.Fallback ? formats.begin() : formats.end(), &entry);
    }
  }
  return formats;
}

std::optional<Format> FormatForWord(std::string_view word, std::span<const FormatEntry> table) {
  for (const FormatEntry& entry : table) {
    // Only the typed word is lowered, so table words must be lower-case. Lengths count too: "IHEX"
    // matches "ihex", "hex" does not. Without the empty test, an empty word would force O65.
    if (!entry.Word.empty() && std::equal(word.begin(), word.end(), entry.Word.begin(), entry.Word.end(),
                                          [](char a, char b) { return Lowered(a) == b; })) {
      return entry.Kind;
    }
  }
  return std::nullopt;
}

Result<Decoded, Refusal> DecodeAs(const FormatEntry& entry, FileBytes& file, std::span<std::uint8_t> memory,
                                  std::uint32_t base) {
  // This may run twice on the same file, the second time with a scratch window and another base,
  // so the decoder takes both from the parameters.
  return DecodePlaced(memory, base, [&](std::span<std::uint8_t> window, std::uint32_t window_base) {
    return entry.Decode(file, window, window_base);
  });
}

}  // namespace emuload::image
