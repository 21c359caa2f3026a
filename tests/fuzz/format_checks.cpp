#include "format_checks.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "decoder_checks.h"
#include "image/file_bytes.h"
#include "image/format.h"
#include "image/record_lines.h"
#include "refusal_checks.h"
#include "require.h"

namespace emuload::fuzz {
namespace {

/// How much of a file's head tells its format, as the program reads it.
constexpr std::size_t kHeadBytes = 8192;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsFileText(char ch) {
  constexpr char kFirstPrintable = 0x20;
  constexpr char kLastPrintable = 0x7E;
  constexpr char kCtrlZ = 0x1A;
  return (ch >= kFirstPrintable && ch <= kLastPrintable) || ch == '\t' || ch == '\r' || ch == '\n' || ch == kCtrlZ;
}

/// The first format of lines of the table whose records a line begins as,
/// blanks passed over, read as a line of a text file; none for any other line.
const image::FormatEntry* BeginsAs(std::string_view line, std::span<const image::FormatEntry> formats) {
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  for (const image::FormatEntry& entry : formats) {
    if (entry.Dialect != nullptr && entry.Dialect->BeginsAs(line, true)) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

void CheckFormatOf(std::span<const std::uint8_t> file, std::span<const image::FormatEntry> formats) {
  const std::span<const std::uint8_t> head = file.first(std::min(file.size(), kHeadBytes));
  const image::Format format = image::FormatOf(head, formats);
  const image::FormatEntry& told = image::EntryOf(format, formats);
  Require(told.Kind == format, "a head is told as a format that is not in the table");
  const auto magic = std::find_if(formats.begin(), formats.end(), [head](const image::FormatEntry& entry) {
    return entry.Magic != nullptr && !entry.AfterRecords && entry.Magic(head);
  });
  if (magic != formats.end() || (told.Magic != nullptr && !told.AfterRecords)) {
    Require(magic != formats.end() && magic->Kind == format,
            "a format told by its first bytes is not told by its magic test alone: " + std::string(format.Name()));
    return;
  }
  if (told.AfterRecords) {
    Require(
        told.Magic(head) && image::RecordFormatOf(head, formats) == nullptr,
        "a format asked after the records is told where its test fails or records are: " + std::string(format.Name()));
    return;
  }
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  bool format_begins_a_line = false;
  const image::FormatEntry* first_line = nullptr;
  bool first_found = false;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string_view line = text.substr(at, end - at);
    const image::FormatEntry* begins = BeginsAs(line, formats);
    format_begins_a_line = format_begins_a_line || (begins != nullptr && begins->Kind == format);
    if (!first_found && line.find_first_not_of(" \t") != std::string_view::npos) {
      first_found = true;
      first_line = begins;
    }
    at = end + 1;
  }
  Require(told.Dialect != nullptr || told.Fallback,
          "a head is told as a format that is neither lines nor the fallback");
  Require(told.Fallback || format_begins_a_line, "a head is taken for records that no line of begins as one");
  if (std::all_of(text.begin(), text.end(), IsFileText) && first_line != nullptr) {
    Require(format == first_line->Kind, "a text whose first line begins as a record is not taken for those records");
  }
}

void CheckAsEachFormatOfLines(const BasedInput& input, std::span<const image::FormatEntry> formats) {
  for (const image::FormatEntry& entry : formats) {
    if (entry.Dialect == nullptr) {
      continue;
    }
    CheckDecoder(
        [&](std::span<std::uint8_t> window) {
          image::SpanSource source(input.File);
          image::FileBytes file(source);
          return image::DecodeAs(entry, file, window, input.Base);
        },
        input.Base,
        [&](const image::Refusal& refusal) {
          Require(refusal.Kind == entry.Kind, "a refusal names another format than the one decoded");
          CheckRecordRefusal(refusal, input.File, input.Base, formats);
        });
  }
}

}  // namespace emuload::fuzz
