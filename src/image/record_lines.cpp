#include "image/record_lines.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "image/text_lines.h"
#include "text/numbers.h"

namespace emuload::image {
namespace {

constexpr unsigned kByteMask = 0xFF;
constexpr unsigned kBitsPerByte = 8;
constexpr int kByteDigits = 2;
constexpr unsigned kHexBase = 16;

/// Intel HEX: count, two address bytes, type and checksum around the data.
namespace intel {
constexpr char kMark = ':';
constexpr unsigned kEndOfFile = 0x01;
constexpr std::size_t kFrameBytes = 5;
constexpr std::size_t kTypeByte = 3;
constexpr std::size_t kFirstDataByte = 4;
constexpr std::size_t kAddressBytes = 2;
}  // namespace intel

/// S-records: "S", the type digit, then count, address, data and checksum.
namespace srecord {
constexpr char kMark = 'S';
constexpr unsigned kReserved = 4;
constexpr unsigned kCount16 = 5;
constexpr unsigned kCount24 = 6;
constexpr unsigned kEnd32 = 7;
constexpr unsigned kEnd16 = 9;
/// Address bytes of each type S0 to S9; S4 is reserved (0).
constexpr std::array<std::size_t, 10> kAddressBytes = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
}  // namespace srecord

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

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

/// The bytes that the hex digits of `digits` spell, or what is wrong with them.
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

/// A line that is no record, or not yet a whole one.
LineProblem NotARecord(std::string reason) { return LineProblem{std::move(reason), std::nullopt}; }

/// A whole record of type `type` that its line gets wrong.
LineProblem Damaged(std::string reason, unsigned type) { return LineProblem{std::move(reason), type}; }

std::string WrongChecksum(unsigned found, unsigned needed) {
  return "wrong checksum " + Hex(found) + ", the record needs " + Hex(needed);
}

Result<Record, LineProblem> ReadIntelHex(std::string_view line) {
  if (line.front() != intel::kMark) {
    return NotARecord("not an Intel HEX record (it must begin with ':')");
  }
  Result<std::vector<std::uint8_t>, std::string> parsed = HexBytes(line.substr(1));
  if (!parsed) {
    return NotARecord(parsed.Error());
  }
  const std::vector<std::uint8_t>& bytes = *parsed;
  if (bytes.size() < intel::kFrameBytes) {
    return NotARecord("a short line: a record needs at least 5 bytes");
  }
  const unsigned count = bytes[0];
  const unsigned type = bytes[intel::kTypeByte];
  if (bytes.size() != count + intel::kFrameBytes) {
    std::string reason = "the record says " + std::to_string(count) + " data bytes but holds " +
                         std::to_string(bytes.size() - intel::kFrameBytes);
    return bytes.size() > count + intel::kFrameBytes ? Damaged(std::move(reason), type) : NotARecord(std::move(reason));
  }
  unsigned sum = 0;
  for (const unsigned byte : bytes) {
    sum += byte;
  }
  if ((sum & kByteMask) != 0) {
    return Damaged(WrongChecksum(bytes.back(), (bytes.back() - sum) & kByteMask), type);
  }
  Record record;
  record.Type = type;
  record.Address = BigEndian(bytes, 1, intel::kAddressBytes);
  record.Data.assign(bytes.begin() + intel::kFirstDataByte, bytes.end() - 1);
  return record;
}

Result<Record, LineProblem> ReadSRecord(std::string_view line) {
  if (line.size() < 2 || line.front() != srecord::kMark || !IsDigit(line[1])) {
    return NotARecord("not an S-record (it must begin with S and a digit)");
  }
  const auto type = static_cast<unsigned>(line[1] - '0');
  if (type == srecord::kReserved) {
    return NotARecord("S4 records are reserved");
  }
  Result<std::vector<std::uint8_t>, std::string> parsed = HexBytes(line.substr(2));
  if (!parsed) {
    return NotARecord(parsed.Error());
  }
  const std::vector<std::uint8_t>& bytes = *parsed;
  const std::size_t address_bytes = srecord::kAddressBytes[type];
  if (bytes.size() < address_bytes + 2) {
    return NotARecord("a short line: an S" + std::to_string(type) + " record needs at least " +
                      std::to_string(address_bytes + 2) + " bytes");
  }
  const unsigned count = bytes[0];
  if (bytes.size() != count + 1U) {
    std::string reason =
        "the record says " + std::to_string(count) + " bytes follow but " + std::to_string(bytes.size() - 1) + " do";
    return bytes.size() > count + 1U ? Damaged(std::move(reason), type) : NotARecord(std::move(reason));
  }
  unsigned sum = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    sum += bytes[i];
  }
  const unsigned expected = ~sum & kByteMask;
  if (bytes.back() != expected) {
    return Damaged(WrongChecksum(bytes.back(), expected), type);
  }
  Record record;
  record.Type = type;
  record.Address = BigEndian(bytes, 1, address_bytes);
  record.Data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(1 + address_bytes), bytes.end() - 1);
  return record;
}

/// In a file that is not all text, an Intel mark counts only with a hex
/// digit after it, so a binary image that merely starts with the byte ':'
/// (an 8080's LDA) stays raw.
bool BeginsAsIntelHex(std::string_view line, bool all_text) {
  return !line.empty() && line.front() == intel::kMark && (all_text || text::IsHexDigits(line.substr(1, 1)));
}

bool LooksLikeIntelHex(std::string_view line) {
  return line.size() >= 2 && line.front() == intel::kMark && text::IsHexDigits(line.substr(1));
}

bool BeginsAsSRecord(std::string_view line, bool /*all_text*/) {
  return line.size() >= 2 && line.front() == srecord::kMark && IsDigit(line[1]);
}

bool LooksLikeSRecord(std::string_view line) {
  return line.size() >= 3 && line.front() == srecord::kMark && IsDigit(line[1]) && text::IsHexDigits(line.substr(2));
}

bool IntelHexEnds(const Record& record) { return record.Type == intel::kEndOfFile; }
bool IntelHexEndsWhenLast(const Record& record) { return IntelHexEnds(record); }
bool SRecordEnds(const Record& record) { return record.Type >= srecord::kEnd32 && record.Type <= srecord::kEnd16; }
/// A count record (S5, S6) as the last record closes the file too: srec_cat
/// writes no S9 when the input has no start address.
bool SRecordEndsWhenLast(const Record& record) {
  return SRecordEnds(record) || record.Type == srecord::kCount16 || record.Type == srecord::kCount24;
}

}  // namespace

const RecordDialect kIntelHexDialect = {Format::IntelHex,
                                        BeginsAsIntelHex,
                                        LooksLikeIntelHex,
                                        ReadIntelHex,
                                        IntelHexEnds,
                                        IntelHexEndsWhenLast,
                                        "a record after the end-of-file record",
                                        "no end-of-file record (:00000001FF)"};

const RecordDialect kSRecordDialect = {Format::SRecord,
                                       BeginsAsSRecord,
                                       LooksLikeSRecord,
                                       ReadSRecord,
                                       SRecordEnds,
                                       SRecordEndsWhenLast,
                                       "a record after the end record",
                                       "no end record (S7, S8 or S9, or a count record S5 or S6 last)"};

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
  return last && dialect.EndsWhenLast(*last);
}

}  // namespace emuload::image
