#include "image/foreign_files.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "image/format_table.h"
#include "image/record_lines.h"
#include "image/text_lines.h"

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

/// The bytes that follow a UTF-8 lead byte: 1 to 3; 0 for a byte that
/// leads no character.
std::size_t Utf8Followers(std::uint8_t lead) {
  constexpr std::uint8_t kTwoBytes = 0xC2;
  constexpr std::uint8_t kThreeBytes = 0xE0;
  constexpr std::uint8_t kFourBytes = 0xF0;
  constexpr std::uint8_t kPastFourBytes = 0xF5;
  if (lead >= kTwoBytes && lead < kThreeBytes) {
    return 1;
  }
  if (lead >= kThreeBytes && lead < kFourBytes) {
    return 2;
  }
  return lead >= kFourBytes && lead < kPastFourBytes ? 3 : 0;
}

bool IsFollower(std::uint8_t byte) {
  constexpr std::uint8_t kFollowerMask = 0xC0;
  constexpr std::uint8_t kFollowerBits = 0x80;
  return (byte & kFollowerMask) == kFollowerBits;
}

/// The page break of listings and maps (ASxxxx starts each page with one).
constexpr std::uint8_t kFormFeed = 0x0C;

/// Whether `text` is printable characters (ASCII, or UTF-8 as editors save
/// comments), tabs, line ends, page breaks and DOS's end-of-file mark alone; a character
/// cut at the end of `text` (a head cut short) counts as one.
bool IsPrintableText(std::span<const std::uint8_t> text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::uint8_t byte = text[at];
    if (IsLineText(byte) || byte == '\r' || byte == '\n' || byte == kFormFeed || byte == kCtrlZ) {
      ++at;
      continue;
    }
    const std::size_t followers = Utf8Followers(byte);
    if (followers == 0) {
      return false;
    }
    for (std::size_t next = at + 1; next <= at + followers && next < text.size(); ++next) {
      if (!IsFollower(text[next])) {
        return false;
      }
    }
    at += followers + 1;
  }
  return true;
}

/// What a text file given for an image looks like, and what makes an image
/// of it; the first kind whose test holds names it.
struct TextKind {
  std::string_view Looks;   ///< "C source"
  std::string_view Advice;  ///< what to do instead; may be empty
  bool (*Test)(const std::vector<std::string_view>& lines);
};

std::string_view Trimmed(std::string_view line) { return WithoutTrailingBlanks(WithoutLeadingBlanks(line)); }

template <typename Test>
bool AnyLine(const std::vector<std::string_view>& lines, Test test) {
  return std::any_of(lines.begin(), lines.end(), [&test](std::string_view line) { return test(Trimmed(line)); });
}

bool Contains(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

/// An ASxxxx object (SDCC's .rel): its first line gives the radix, the byte
/// order and the address size ("XL2", "XH3").
bool IsAsxxxxObject(const std::vector<std::string_view>& lines) {
  constexpr std::size_t kHeaderLength = 3;
  const auto first =
      std::find_if(lines.begin(), lines.end(), [](std::string_view line) { return !Trimmed(line).empty(); });
  if (first == lines.end()) {
    return false;
  }
  const std::string_view header = Trimmed(*first);
  return header.size() == kHeaderLength && std::string_view("XDQ").find(header[0]) != std::string_view::npos &&
         (header[1] == 'L' || header[1] == 'H') && header[2] >= '2' && header[2] <= '4';
}

bool IsLinkerMap(const std::vector<std::string_view>& lines) {
  return AnyLine(lines, [](std::string_view line) {
    return Contains(line, "Linker script and memory map") || Contains(line, "Memory Configuration") ||
           line.starts_with("Segment list:") || line.starts_with("Modules list:") ||
           (line.starts_with("Area") && Contains(line, "Addr") && Contains(line, "Size"));
  });
}

bool IsCSource(const std::vector<std::string_view>& lines) {
  return AnyLine(lines, [](std::string_view line) {
    return line.starts_with("#include") || line.starts_with("#define") || line.starts_with("#pragma") ||
           line.starts_with("int main(") || line.starts_with("void main(");
  });
}

bool IsAssemblerSource(const std::vector<std::string_view>& lines) {
  return AnyLine(lines, [](std::string_view line) {
    const bool directive = line.size() > 1 && line[0] == '.' && line[1] >= 'a' && line[1] <= 'z';
    return directive || line.starts_with(';');
  });
}

constexpr std::array<TextKind, 4> kTextKinds = {{
    {"an SDCC object file (.rel)", "link it first: sdcc or sdld makes an Intel HEX file (.ihx) of it", IsAsxxxxObject},
    {"a linker's map", "the linker writes the image beside it (.ihx, .hex, .s19, .bin or .elf)", IsLinkerMap},
    {"C source", "compile and link it first", IsCSource},
    {"assembler source", "assemble and link it first", IsAssemblerSource},
}};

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

namespace emuload::image {

bool IsPlainText(std::span<const std::uint8_t> head) {
  const std::span<const std::uint8_t> text = WithoutByteOrderMark(head);
  const bool has_line_end =
      std::any_of(text.begin(), text.end(), [](std::uint8_t b) { return b == '\n' || b == '\r'; });
  return has_line_end && IsPrintableText(text);
}

Result<Decoded, Refusal> RefuseText(FileBytes& file, std::span<std::uint8_t> /*memory*/, std::uint32_t /*base*/) {
  const std::vector<std::string_view> lines = SplitLines(WithoutByteOrderMark(file.Bytes()));
  std::string reason = "not an image";
  for (const TextKind& kind : kTextKinds) {
    if (kind.Test(lines)) {
      reason += ": it looks like ";
      reason += kind.Looks;
      reason += "; ";
      reason += kind.Advice;
      break;
    }
  }
  Refusal refusal{Format::Text, reason, 0, std::nullopt};
  refusal.What = "a text file";
  refusal.Hint = "-format=raw programs its bytes anyway";
  return refusal;
}

}  // namespace emuload::image
