#include "image/record_lines.h"

#include <optional>
#include <string>
#include <utility>

#include "image/text_lines.h"
#include "text/numbers.h"

namespace emuload::image {
namespace {

constexpr unsigned kBitsPerByte = 8;
constexpr int kByteDigits = 2;
constexpr unsigned kHexBase = 16;

std::string Hex(std::uint64_t value) { return text::HexText(value, kByteDigits); }

/// A byte that no record holds, as the messages name it.
std::string NameOf(unsigned char byte) {
  switch (byte) {
    case 0x00:
      return "a NUL byte (0x00)";
    case '\f':
      return "a form feed (0x0C)";
    default:
      return "a byte " + Hex(byte);
  }
}

}  // namespace

Result<std::vector<std::uint8_t>, std::string> HexBytes(std::string_view digits) {
  for (const char ch : digits) {
    if (text::HexDigitValue(ch) < 0) {
      if (ch == '\t') {
        return std::string("a tab is not a hex digit");
      }
      std::string reason = "'";
      reason += ch;
      reason += "' is not a hex digit";
      return reason;
    }
  }
  if (digits.size() % 2 != 0) {
    return std::string("an odd number of hex digits");
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(static_cast<unsigned>(text::HexDigitValue(digits[i])) * kHexBase +
                                              static_cast<unsigned>(text::HexDigitValue(digits[i + 1]))));
  }
  return bytes;
}

std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    value = (value << kBitsPerByte) | bytes[first + i];
  }
  return value;
}

LineProblem NotARecord(std::string reason) { return LineProblem{std::move(reason), std::nullopt}; }

LineProblem Damaged(std::string reason, unsigned type) { return LineProblem{std::move(reason), type}; }

std::string WrongChecksum(unsigned found, unsigned needed) {
  return "wrong checksum " + Hex(found) + ", the record needs " + Hex(needed);
}

std::vector<std::string_view> RecordFileLines(std::span<const std::uint8_t> text) {
  const std::span<const std::uint8_t> body = WithoutByteOrderMark(text);
  return SplitLines(body.first(body.size() - EndOfFileMarks(body)));
}

std::string LineFault(std::string_view line) {
  for (const char ch : line) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == kCtrlZ) {
      return "a Ctrl-Z (0x1A) before the end of the file";
    }
    if (!IsLineText(byte)) {
      return NameOf(byte) + " in a record file";
    }
  }
  if (line.front() == ' ' || line.front() == '\t') {
    return "a blank before the record (a record begins in the first column)";
  }
  return {};
}

bool IsClosed(const RecordDialect& dialect, const std::vector<std::string_view>& lines) {
  if (dialect.Ends == nullptr) {
    return true;
  }
  std::optional<Record> last;
  for (const std::string_view raw : lines) {
    // Blanks around a line do not hide its record from the verdict: a file
    // whose end record the decoder refuses for them is finished, and refused.
    const std::string_view line = WithoutTrailingBlanks(WithoutLeadingBlanks(raw));
    if (line.empty()) {
      continue;
    }
    last.reset();
    if (!LineFault(line).empty()) {
      continue;
    }
    Result<Record, LineProblem> read = dialect.Read(line);
    if (!read && !read.Error().WholeType) {
      continue;  // no record, or one whose writer has not finished its line
    }
    // A whole record counts by its type, damaged or not: a file whose end
    // record is damaged is finished, and its decoding says what is wrong.
    Record record = read ? std::move(*read) : Record{*read.Error().WholeType, 0, {}};
    if (dialect.Ends(record)) {
      return true;
    }
    last = std::move(record);
  }
  return last && dialect.EndsWhenLast != nullptr && dialect.EndsWhenLast(*last);
}

}  // namespace emuload::image
