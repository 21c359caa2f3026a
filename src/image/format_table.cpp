#include "image/format_table.h"

#include <algorithm>
#include <array>

#include "image/elf_image.h"
#include "image/foreign_files.h"
#include "image/raw_image.h"
#include "image/records.h"

namespace emuload::image {
namespace {

/// The largest file of records read: far more than any 8 KB image needs
/// (one-byte records of the whole memory take some 125 KB).
constexpr std::size_t kMaxRecordFile = std::size_t{1} << 20;

constexpr std::array<std::uint8_t, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};

bool IsElf(std::span<const std::uint8_t> head) {
  return head.size() >= kElfMagic.size() && std::equal(kElfMagic.begin(), kElfMagic.end(), head.begin());
}

/// A file of records is read whole, then decoded.
template <Format kFormat>
Result<Decoded, Refusal> DecodeRecordFile(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base) {
  if (!file.ReachEnd(kMaxRecordFile)) {
    return Refusal{kFormat, "larger than any 8K image needs", 0, std::nullopt};
  }
  return DecodeRecords(kFormat, file.Bytes(), memory, base);
}

Result<Decoded, Refusal> DecodeElfFile(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base) {
  return DecodeElf(file, memory, base);
}

const std::array<FormatEntry, 6> kFormats = {{
    {Format::IntelHex, "Intel HEX", "ihex", "*.hex *.ihx *.ihex *.h86", nullptr, &kIntelHexDialect,
     DecodeRecordFile<Format::IntelHex>},
    {Format::SRecord, "S-record", "srec", "*.srec *.s19 *.s28 *.s37 *.mot *.s", nullptr, &kSRecordDialect,
     DecodeRecordFile<Format::SRecord>},
    {Format::Elf, "ELF", "elf", "*.elf *.out", IsElf, nullptr, DecodeElfFile},
    // Files that are no image, told by their first bytes and refused by name; no word forces them.
    {Format::O65, "o65 object", "", "", IsO65, nullptr, RefuseO65},
    {Format::Utf16Text, "UTF-16 text", "", "", IsUtf16Records, nullptr, RefuseUtf16},
    {Format::Raw, "raw", "raw", "*.bin *.rom *.img", nullptr, nullptr, DecodeRaw},
}};

}  // namespace

std::span<const FormatEntry> FormatTable() { return kFormats; }

const FormatEntry& EntryOf(Format format) {
  const auto* found = std::find_if(kFormats.begin(), kFormats.end(),
                                   [format](const FormatEntry& entry) { return entry.Kind == format; });
  return found == kFormats.end() ? kFormats.back() : *found;
}

std::optional<Format> FormatForWord(std::string_view word) {
  for (const FormatEntry& entry : kFormats) {
    if (!entry.Word.empty() &&
        std::equal(word.begin(), word.end(), entry.Word.begin(), entry.Word.end(),
                   [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; })) {
      return entry.Kind;
    }
  }
  return std::nullopt;
}

}  // namespace emuload::image
