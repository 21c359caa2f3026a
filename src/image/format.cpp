#include "image/format.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "image/format_table.h"
#include "image/text_lines.h"

namespace emuload::image {
namespace {

/// The record format whose dialect `line` begins as (the first line) or
/// looks like (a later line), if any.
template <typename Test>
const FormatEntry* RecordsTold(std::span<const FormatEntry> table, Test test) {
  for (const FormatEntry& entry : table) {
    if (entry.Dialect != nullptr && test(*entry.Dialect)) {
      return &entry;
    }
  }
  return nullptr;
}

}  // namespace

const char* FormatName(Format format) { return format.Name().data(); }

Format FormatOf(std::span<const std::uint8_t> head) { return FormatOf(head, FormatTable()); }

Format FormatOf(std::span<const std::uint8_t> head, std::span<const FormatEntry> table) {
  for (const bool after_records : {false, true}) {
    if (after_records) {
      if (const FormatEntry* records = RecordFormatOf(head, table)) {
        return records->Kind;
      }
    }
    for (const FormatEntry& entry : table) {
      if (entry.Magic != nullptr && entry.AfterRecords == after_records && entry.Magic(head)) {
        return entry.Kind;
      }
    }
  }
  return FallbackOf(table).Kind;
}

const FormatEntry* RecordFormatOf(std::span<const std::uint8_t> head, std::span<const FormatEntry> table) {
  const std::span<const std::uint8_t> text = WithoutByteOrderMark(head);
  const std::vector<std::string_view> lines = SplitLines(text);
  const auto first = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
    return !WithoutTrailingBlanks(WithoutLeadingBlanks(line)).empty();
  });
  if (first == lines.end()) {
    return nullptr;
  }
  const bool all_text = IsAllText(text);
  const std::string_view first_line = WithoutLeadingBlanks(*first);
  if (const FormatEntry* records =
          RecordsTold(table, [&](const RecordDialect& dialect) { return dialect.BeginsAs(first_line, all_text); })) {
    return records;
  }
  if (!all_text) {
    return nullptr;
  }
  for (auto line = first + 1; line != lines.end(); ++line) {
    const std::string_view trimmed = WithoutTrailingBlanks(WithoutLeadingBlanks(*line));
    if (const FormatEntry* records =
            RecordsTold(table, [&](const RecordDialect& dialect) { return dialect.LooksLike(trimmed); })) {
      return records;
    }
  }
  return nullptr;
}

}  // namespace emuload::image
