#include "image/records.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/hex_text.h"
#include "image/placement.h"
#include "image/text_lines.h"
#include "text/numbers.h"

namespace emuload::image {
namespace {

constexpr char kIntelMark = ':';
constexpr char kSRecordMark = 'S';
constexpr unsigned kByteMask = 0xFF;
constexpr unsigned kBitsPerByte = 8;
constexpr unsigned kSegmentShift = 4;
constexpr unsigned kLinearShift = 16;
constexpr unsigned kOffsetMask = 0xFFFF;
constexpr int kByteDigits = 2;
constexpr int kAddressDigits = 4;
constexpr unsigned kHexBase = 16;

/// Intel HEX record types.
namespace intel {
constexpr unsigned kData = 0x00;
constexpr unsigned kEndOfFile = 0x01;
constexpr unsigned kExtendedSegment = 0x02;
constexpr unsigned kStartSegment = 0x03;
constexpr unsigned kExtendedLinear = 0x04;
constexpr unsigned kStartLinear = 0x05;
/// Count, two address bytes, type and checksum around the data.
constexpr std::size_t kFrameBytes = 5;
constexpr std::size_t kTypeByte = 3;
constexpr std::size_t kFirstDataByte = 4;
constexpr unsigned kAddressBytes = 2;
constexpr unsigned kStartAddressBytes = 4;
}  // namespace intel

/// S-record types.
namespace srecord {
constexpr unsigned kHeader = 0;
constexpr unsigned kReserved = 4;
constexpr unsigned kCount16 = 5;
constexpr unsigned kCount24 = 6;
constexpr unsigned kEnd32 = 7;
constexpr unsigned kEnd16 = 9;
/// Address bytes of each type S0 to S9; S4 is reserved (0).
constexpr std::array<std::size_t, 10> kAddressBytes = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
bool IsData(unsigned type) { return type > kHeader && type < kReserved; }
bool IsCount(unsigned type) { return type == kCount16 || type == kCount24; }
bool IsEnd(unsigned type) { return type >= kEnd32 && type <= kEnd16; }
}  // namespace srecord

std::string Hex(std::uint64_t value, int digits) { return text::HexText(value, digits); }

/// A byte that no record holds, as the messages name it.
std::string NameOf(unsigned char byte) {
  switch (byte) {
    case 0x00:
      return "a NUL byte (0x00)";
    case '\f':
      return "a form feed (0x0C)";
    default:
      return "a byte " + Hex(byte, kByteDigits);
  }
}

/// What is wrong with a line before its record is read: a byte that is not
/// text, or a blank before the record.
std::optional<std::string> LineFault(std::string_view line) {
  constexpr unsigned char kCtrlZ = 0x1A;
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
  return std::nullopt;
}

/// The bytes that the hex digits of `digits` spell, or what is wrong with them.
Result<std::vector<unsigned>, std::string> HexBytes(std::string_view digits) {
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
  std::vector<unsigned> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<unsigned>(text::HexDigitValue(digits[i])) * kHexBase +
                    static_cast<unsigned>(text::HexDigitValue(digits[i + 1])));
  }
  return bytes;
}

unsigned BigEndian(const std::vector<unsigned>& bytes, std::size_t first, std::size_t count) {
  unsigned value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    value = (value << kBitsPerByte) | bytes[first + i];
  }
  return value;
}

/// One decoding of a file. Data outside the window does not end it at
/// once: the first such line is kept and the rest is read on, so that all
/// the file's addresses are known for the base that would load it. Any
/// other fault ends it, with the earlier outside data as its refusal.
class Decoding {
 public:
  Decoding(Format format, std::span<std::uint8_t> memory, std::uint32_t base)
      : format_(format), placement_(memory, base) {}

  /// The refusal for a fault on `line` (0: the file as a whole).
  [[nodiscard]] Refusal Fail(std::size_t line, std::string reason) const {
    if (outside_) {
      return *outside_;
    }
    return Refusal{format_, std::move(reason), line, std::nullopt};
  }

  /// Stores a data byte of `line`; a refusal when that ends the decoding.
  std::optional<Refusal> Put(std::size_t line, std::uint64_t address, unsigned byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    switch (placement_.Put(address, value)) {
      case Placement::Outcome::Stored:
        break;
      case Placement::Outcome::Outside:
        if (!outside_) {
          outside_ =
              Refusal{format_, "data at address " + AddressText(address) + ", outside " + placement_.WindowText(), line,
                      std::nullopt};
        }
        break;
      case Placement::Outcome::Conflict:
        return Fail(line, "overlapping records give address " + Hex(address, kAddressDigits) + " both " +
                              Hex(placement_.Held(address), kByteDigits) + " and " + Hex(value, kByteDigits));
    }
    return std::nullopt;
  }

  /// The end of a file that was read to its end without another fault.
  [[nodiscard]] Result<Decoded, Refusal> Finish() const {
    if (outside_) {
      Refusal refusal = *outside_;
      refusal.SuggestedBase = placement_.WindowHoldingAll();
      return refusal;
    }
    if (placement_.Bytes() == 0) {
      return Refusal{format_, "it holds no data", 0, std::nullopt};
    }
    return placement_.Summary();
  }

 private:
  Format format_;
  Placement placement_;
  std::optional<Refusal> outside_;
};

Result<Decoded, Refusal> DecodeIntelHex(const std::vector<std::string_view>& lines, Decoding& decoding) {
  std::uint64_t base = 0;
  bool ended = false;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::size_t number = index + 1;
    const std::string_view line = WithoutTrailingBlanks(lines[index]);
    if (line.empty()) {
      continue;
    }
    if (const std::optional<std::string> fault = LineFault(line)) {
      return decoding.Fail(number, *fault);
    }
    if (ended) {
      return decoding.Fail(number, "a record after the end-of-file record");
    }
    if (line.front() != kIntelMark) {
      return decoding.Fail(number, "not an Intel HEX record (it must begin with ':')");
    }
    const Result<std::vector<unsigned>, std::string> parsed = HexBytes(line.substr(1));
    if (!parsed) {
      return decoding.Fail(number, parsed.Error());
    }
    const std::vector<unsigned>& bytes = *parsed;
    if (bytes.size() < intel::kFrameBytes) {
      return decoding.Fail(number, "a short line: a record needs at least 5 bytes");
    }
    const unsigned count = bytes[0];
    if (bytes.size() != count + intel::kFrameBytes) {
      return decoding.Fail(number, "the record says " + std::to_string(count) + " data bytes but holds " +
                                       std::to_string(bytes.size() - intel::kFrameBytes));
    }
    unsigned sum = 0;
    for (const unsigned byte : bytes) {
      sum += byte;
    }
    if ((sum & kByteMask) != 0) {
      const unsigned expected = (bytes.back() - sum) & kByteMask;
      return decoding.Fail(number, "wrong checksum " + Hex(bytes.back(), kByteDigits) + ", the record needs " +
                                       Hex(expected, kByteDigits));
    }
    const unsigned offset = BigEndian(bytes, 1, intel::kAddressBytes);
    const unsigned type = bytes[intel::kTypeByte];
    const auto count_fault = [&](unsigned wanted) -> std::optional<Refusal> {
      if (count != wanted) {
        return decoding.Fail(number, "a record of type " + Hex(type, kByteDigits) + " holds " + std::to_string(wanted) +
                                         " data bytes, not " + std::to_string(count));
      }
      return std::nullopt;
    };
    switch (type) {
      case intel::kData:
        for (unsigned i = 0; i < count; ++i) {
          if (auto refused =
                  decoding.Put(number, base + ((offset + i) & kOffsetMask), bytes[intel::kFirstDataByte + i])) {
            return *refused;
          }
        }
        break;
      case intel::kEndOfFile:
        if (auto bad = count_fault(0)) {
          return *bad;
        }
        ended = true;
        break;
      case intel::kExtendedSegment:
      case intel::kExtendedLinear:
        if (auto bad = count_fault(intel::kAddressBytes)) {
          return *bad;
        }
        if (offset != 0) {
          return decoding.Fail(number, "a record of type " + Hex(type, kByteDigits) + " must have the address field " +
                                           Hex(0, kAddressDigits) + ", not " + Hex(offset, kAddressDigits));
        }
        base = std::uint64_t{BigEndian(bytes, intel::kFirstDataByte, intel::kAddressBytes)}
               << (type == intel::kExtendedSegment ? kSegmentShift : kLinearShift);
        break;
      case intel::kStartSegment:
      case intel::kStartLinear:
        if (auto bad = count_fault(intel::kStartAddressBytes)) {
          return *bad;
        }
        break;  // a start address means nothing to the board
      default:
        return decoding.Fail(number, "unknown record type " + Hex(type, kByteDigits));
    }
  }
  if (!ended) {
    return decoding.Fail(0, "no end-of-file record (:00000001FF)");
  }
  return decoding.Finish();
}

Result<Decoded, Refusal> DecodeSRecords(const std::vector<std::string_view>& lines, Decoding& decoding) {
  bool ended = false;
  // A count record (S5, S6) as the last record closes the file too: srec_cat
  // writes no S9 when the input has no start address.
  bool counted_last = false;
  unsigned data_records = 0;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::size_t number = index + 1;
    const std::string_view line = WithoutTrailingBlanks(lines[index]);
    if (line.empty()) {
      continue;
    }
    if (const std::optional<std::string> fault = LineFault(line)) {
      return decoding.Fail(number, *fault);
    }
    if (ended) {
      return decoding.Fail(number, "a record after the end record");
    }
    if (line.size() < 2 || line.front() != kSRecordMark || line[1] < '0' || line[1] > '9') {
      return decoding.Fail(number, "not an S-record (it must begin with S and a digit)");
    }
    const auto type = static_cast<unsigned>(line[1] - '0');
    if (type == srecord::kReserved) {
      return decoding.Fail(number, "S4 records are reserved");
    }
    const Result<std::vector<unsigned>, std::string> parsed = HexBytes(line.substr(2));
    if (!parsed) {
      return decoding.Fail(number, parsed.Error());
    }
    const std::vector<unsigned>& bytes = *parsed;
    const std::size_t address_bytes = srecord::kAddressBytes[type];
    if (bytes.size() < address_bytes + 2) {
      return decoding.Fail(number, "a short line: an S" + std::to_string(type) + " record needs at least " +
                                       std::to_string(address_bytes + 2) + " bytes");
    }
    const unsigned count = bytes[0];
    if (bytes.size() != count + 1U) {
      return decoding.Fail(number, "the record says " + std::to_string(count) + " bytes follow but " +
                                       std::to_string(bytes.size() - 1) + " do");
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
      sum += bytes[i];
    }
    const unsigned expected = ~sum & kByteMask;
    if (bytes.back() != expected) {
      return decoding.Fail(number, "wrong checksum " + Hex(bytes.back(), kByteDigits) + ", the record needs " +
                                       Hex(expected, kByteDigits));
    }
    const unsigned address = BigEndian(bytes, 1, address_bytes);
    const std::size_t data_count = bytes.size() - address_bytes - 2;
    counted_last = srecord::IsCount(type);
    if (srecord::IsData(type)) {
      ++data_records;
      for (std::size_t i = 0; i < data_count; ++i) {
        if (auto refused = decoding.Put(number, std::uint64_t{address} + i, bytes[1 + address_bytes + i])) {
          return *refused;
        }
      }
    } else if (srecord::IsCount(type)) {
      if (data_count != 0) {
        return decoding.Fail(number, "an S" + std::to_string(type) + " count record holds no data bytes, not " +
                                         std::to_string(data_count));
      }
      if (address != data_records) {
        return decoding.Fail(number, "the count record says " + std::to_string(address) + " data records, but " +
                                         std::to_string(data_records) + " came before it");
      }
    } else if (srecord::IsEnd(type)) {
      ended = true;  // the start address means nothing to the board
    }
    // S0, the header, says nothing to the board either.
  }
  if (!ended && !counted_last) {
    return decoding.Fail(0, "no end record (S7, S8 or S9, or a count record S5 or S6 last)");
  }
  return decoding.Finish();
}

Result<Decoded, Refusal> DecodeOnce(Format format, std::span<const std::uint8_t> text, std::span<std::uint8_t> memory,
                                    std::uint32_t base) {
  const std::span<const std::uint8_t> body = WithoutByteOrderMark(text);
  const std::vector<std::string_view> lines = SplitLines(body.first(body.size() - EndOfFileMarks(body)));
  Decoding decoding(format, memory, base);
  return format == Format::SRecord ? DecodeSRecords(lines, decoding) : DecodeIntelHex(lines, decoding);
}

}  // namespace

Result<Decoded, Refusal> DecodeRecords(Format format, std::span<const std::uint8_t> text,
                                       std::span<std::uint8_t> memory, std::uint32_t base) {
  Result<Decoded, Refusal> decoded = DecodeOnce(format, text, memory, base);
  if (decoded || !decoded.Error().SuggestedBase) {
    return decoded;
  }
  // The suggestion stands only if the file loads with it.
  std::vector<std::uint8_t> trial(memory.size());
  Refusal refusal = decoded.Error();
  if (!DecodeOnce(format, text, trial, *refusal.SuggestedBase)) {
    refusal.SuggestedBase.reset();
  }
  return refusal;
}

}  // namespace emuload::image
