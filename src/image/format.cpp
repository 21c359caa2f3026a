#include "image/format.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "image/hex_text.h"
#include "image/text_lines.h"
#include "text/numbers.h"

namespace emuload::image {
namespace {

constexpr std::array<std::uint8_t, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};
constexpr char kIntelMark = ':';
constexpr char kSRecordMark = 'S';
constexpr std::uint8_t kCtrlZ = 0x1A;

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

/// A line that begins as a record of either kind does; the decoder judges
/// the rest. In a file that is not all text, an Intel mark counts only with
/// a hex digit after it, so a binary image that merely starts with the byte
/// ':' (an 8080's LDA) stays raw.
std::optional<Format> BeginsAsRecord(std::string_view line, bool all_text) {
  if (!line.empty() && line.front() == kIntelMark && (all_text || text::IsHexDigits(line.substr(1, 1)))) {
    return Format::IntelHex;
  }
  if (line.size() >= 2 && line.front() == kSRecordMark && IsDigit(line[1])) {
    return Format::SRecord;
  }
  return std::nullopt;
}

/// A line that is a record as far as its characters go: the mark and hex digits only.
std::optional<Format> LooksLikeRecord(std::string_view line) {
  if (line.size() >= 2 && line.front() == kIntelMark && text::IsHexDigits(line.substr(1))) {
    return Format::IntelHex;
  }
  if (line.size() >= 3 && line.front() == kSRecordMark && IsDigit(line[1]) && text::IsHexDigits(line.substr(2))) {
    return Format::SRecord;
  }
  return std::nullopt;
}

bool IsFileText(std::uint8_t byte) { return IsLineText(byte) || byte == '\r' || byte == '\n' || byte == kCtrlZ; }

}  // namespace

const char* FormatName(Format format) {
  switch (format) {
    case Format::IntelHex:
      return "Intel HEX";
    case Format::SRecord:
      return "S-record";
    case Format::Elf:
      return "ELF";
    case Format::Raw:
      break;
  }
  return "raw";
}

Format FormatOf(std::span<const std::uint8_t> head) {
  if (head.size() >= kElfMagic.size() && std::equal(kElfMagic.begin(), kElfMagic.end(), head.begin())) {
    return Format::Elf;
  }
  const std::span<const std::uint8_t> text = WithoutByteOrderMark(head);
  const std::vector<std::string_view> lines = SplitLines(text);
  const auto first = std::find_if(lines.begin(), lines.end(), [](std::string_view line) {
    return !WithoutTrailingBlanks(WithoutLeadingBlanks(line)).empty();
  });
  if (first == lines.end()) {
    return Format::Raw;
  }
  const bool all_text = std::all_of(text.begin(), text.end(), IsFileText);
  if (const std::optional<Format> records = BeginsAsRecord(WithoutLeadingBlanks(*first), all_text)) {
    return *records;
  }
  if (!all_text) {
    return Format::Raw;
  }
  for (auto line = first + 1; line != lines.end(); ++line) {
    if (const std::optional<Format> records = LooksLikeRecord(WithoutTrailingBlanks(WithoutLeadingBlanks(*line)))) {
      return *records;
    }
  }
  return Format::Raw;
}

}  // namespace emuload::image
