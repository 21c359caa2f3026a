#include "image/loader.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "image/checksums.h"
#include "image/hex_text.h"
#include "image/text_lines.h"

namespace emuload::image {
namespace {

/// The highest base whose 8 KB window ends within 32-bit image addresses.
constexpr std::uint32_t kHighestBase = 0xFFFFFFFF - (kImageBytes - 1);

/// Whether the first line of `file` that is not blank holds bytes that no
/// line of text does: a binary whose first bytes merely read as the start
/// of a record (an 8080's LDA 0x1030 is ":0" and a byte), which the user
/// can say is raw.
bool BeginsAsBinary(std::span<const std::uint8_t> file) {
  for (const std::string_view line : SplitLines(WithoutByteOrderMark(file))) {
    if (!WithoutTrailingBlanks(WithoutLeadingBlanks(line)).empty()) {
      return !std::all_of(line.begin(), line.end(), [](char ch) { return IsLineText(static_cast<unsigned char>(ch)); });
    }
  }
  return false;
}

/// The refusal of a file forced to a format told by its first bytes (ELF)
/// that does not begin with them: it is no such file, and what it would be
/// taken for without -format=, as -info tells, is named.
Refusal NotOfTheForcedFormat(const FileBytes& file, const FormatEntry& forced, std::span<const FormatEntry> formats) {
  const Format detected = FormatOf(file.Bytes(), formats);
  const std::string name(forced.Kind.Name());
  Refusal refusal{forced.Kind,
                  "no " + name + " mark at its start; without -format=" + std::string(forced.Word) + " it is read as " +
                      std::string(detected.Name()) + ", as -info tells",
                  0, std::nullopt};
  refusal.What = "not an " + name + " file";
  return refusal;
}

}  // namespace

Result<LoadedImage, Refusal> LoadImage(ByteSource& source, const LoadSettings& settings) {
  LoadedImage image;
  image.Base = settings.Base;
  image.Fill = settings.Fill;
  image.Memory.fill(settings.Fill);
  FileBytes file(source);
  // The first 8 KB tell the format; a forced format needs only to know
  // whether there is anything at all.
  const std::optional<std::uint64_t> size = source.Size();
  if (!settings.Forced) {
    file.Reach(kImageBytes);
  } else if (!size) {
    file.Reach(1);
  }
  image.Empty = size ? *size == 0 : file.Bytes().empty() && file.Ended();
  image.Kind = settings.Forced.value_or(FormatOf(file.Bytes(), settings.Formats));
  const FormatEntry& entry = EntryOf(image.Kind, settings.Formats);
  image.HasAddresses = entry.HasAddresses;
  if (entry.HasAddresses && settings.Base > kHighestBase) {
    Refusal refusal{image.Kind,
                    "-base=" + AddressText(settings.Base) + " is too high for a file of image addresses: its " +
                        std::to_string(kImageBytes) +
                        " bytes would pass 0xFFFFFFFF; give at most -base=" + AddressText(kHighestBase),
                    0, std::nullopt};
    refusal.Why = RefusalKind::BadSetting;
    return refusal;
  }
  if (settings.Forced && entry.Magic != nullptr) {
    // Its first bytes tell whether it is one; as many as tell a format.
    file.Reach(kImageBytes);
    if (!file.Bytes().empty() && !entry.Magic(file.Bytes())) {
      return NotOfTheForcedFormat(file, entry, settings.Formats);
    }
  }
  Result<Decoded, Refusal> decoded = DecodeAs(entry, file, image.Memory, settings.Base);
  if (!decoded) {
    Refusal refusal = decoded.Error();
    if (!settings.Forced && entry.Dialect != nullptr && BeginsAsBinary(file.Bytes())) {
      refusal.Hint = "if it is a raw binary, -format=raw programs it as one";
    }
    return refusal;
  }
  image.Ranges = std::move(decoded->Ranges);
  image.Bytes = decoded->DataBytes;
  image.Warnings = std::move(decoded->Warnings);
  image.Start = decoded->Start;
  image.Crc32 = Crc32(image.Memory);
  image.Sum16 = Sum16(image.Memory);
  return image;
}

Result<LoadedImage, Refusal> LoadImage(ByteSource& source, std::uint32_t base) {
  return LoadImage(source, LoadSettings{base, 0, std::nullopt, FormatTable()});
}

Result<LoadedImage, Refusal> LoadImage(std::span<const std::uint8_t> file, std::uint32_t base) {
  SpanSource source(file);
  return LoadImage(source, base);
}

}  // namespace emuload::image
