#include "image/records.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

namespace emuload::image {
namespace {

constexpr unsigned char kIntelMark = ':';
constexpr unsigned char kSRecordMark = 'S';
constexpr unsigned char kTab = '\t';
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;
constexpr unsigned kByteMask = 0xFF;
constexpr unsigned kBitsPerByte = 8;
constexpr unsigned kSegmentShift = 4;
constexpr unsigned kLinearShift = 16;
constexpr unsigned kOffsetMask = 0xFFFF;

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
}  // namespace intel

/// Address bytes of each S-record type S0 to S9; S4 is reserved (0).
constexpr std::array<std::size_t, 10> kSRecordAddressBytes = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') {
    return ch - '0';
  }
  if (ch >= 'A' && ch <= 'F') {
    return ch - 'A' + 10;
  }
  if (ch >= 'a' && ch <= 'f') {
    return ch - 'a' + 10;
  }
  return -1;
}

bool IsHexText(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char ch) { return HexValue(ch) >= 0; });
}

bool IsText(unsigned char byte) {
  return (byte >= kFirstPrintable && byte <= kLastPrintable) || byte == kTab || byte == '\r' || byte == '\n';
}

/// The lines of `text` without their line ends and trailing blanks.
std::vector<std::string_view> Lines(std::span<const std::uint8_t> text) {
  const std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find('\n', start);
    if (end == std::string_view::npos) {
      end = all.size();
    }
    std::string_view line = all.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    if (end == all.size()) {
      break;
    }
    start = end + 1;
  }
  return lines;
}

Failure AtLine(std::size_t line, const std::string& reason) {
  return Failure{"line " + std::to_string(line) + ": " + reason, 0};
}

/// The bytes that the hex digits of `digits` spell.
Result<std::vector<unsigned>> HexBytes(std::string_view digits) {
  for (const char ch : digits) {
    if (HexValue(ch) < 0) {
      std::string reason = "'";
      reason += ch;
      reason += "' is not a hex digit";
      return Failure{reason, 0};
    }
  }
  if (digits.size() % 2 != 0) {
    return Failure{"an odd number of hex digits", 0};
  }
  std::vector<unsigned> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<unsigned>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1])));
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

/// Stores data into the memory, refusing addresses outside it and a second,
/// different byte at one address.
class Store {
 public:
  explicit Store(std::span<std::uint8_t> memory) : memory_(memory), written_(memory.size(), false) {}

  std::optional<std::string> Put(unsigned address, unsigned value) {
    if (address >= memory_.size()) {
      return "data at address " + Hex(address, 4) + ", outside " + Hex(0, 4) + "-" +
             Hex(static_cast<unsigned>(memory_.size() - 1), 4);
    }
    const auto byte = static_cast<std::uint8_t>(value);
    if (written_[address]) {
      if (memory_[address] != byte) {
        return "overlapping records give address " + Hex(address, 4) + " both " + Hex(memory_[address], 2) + " and " +
               Hex(byte, 2);
      }
      return std::nullopt;
    }
    written_[address] = true;
    memory_[address] = byte;
    ++decoded_.DataBytes;
    decoded_.Lowest = decoded_.DataBytes == 1 ? address : std::min(decoded_.Lowest, address);
    decoded_.Highest = std::max(decoded_.Highest, address);
    return std::nullopt;
  }
  [[nodiscard]] const Decoded& decoded() const { return decoded_; }

 private:
  std::span<std::uint8_t> memory_;
  std::vector<bool> written_;
  Decoded decoded_;
};

Result<Decoded> DecodeIntelHex(const std::vector<std::string_view>& lines, Store& store) {
  unsigned base = 0;
  bool ended = false;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::size_t number = index + 1;
    const std::string_view line = lines[index];
    if (line.empty()) {
      continue;
    }
    if (ended) {
      return AtLine(number, "a record after the end-of-file record");
    }
    if (line.front() != kIntelMark) {
      return AtLine(number, "not an Intel HEX record (it must begin with ':')");
    }
    Result<std::vector<unsigned>> bytes = HexBytes(line.substr(1));
    if (!bytes) {
      return AtLine(number, bytes.Error().Reason);
    }
    if (bytes->size() < intel::kFrameBytes) {
      return AtLine(number, "a short line: a record needs at least 5 bytes");
    }
    const unsigned count = (*bytes)[0];
    if (bytes->size() != count + intel::kFrameBytes) {
      return AtLine(number, "the record says " + std::to_string(count) + " data bytes but holds " +
                                std::to_string(bytes->size() - intel::kFrameBytes));
    }
    unsigned sum = 0;
    for (const unsigned byte : *bytes) {
      sum += byte;
    }
    if ((sum & kByteMask) != 0) {
      const unsigned expected = (bytes->back() - sum) & kByteMask;
      return AtLine(number, "wrong checksum " + Hex(bytes->back(), 2) + ", the record needs " + Hex(expected, 2));
    }
    const unsigned offset = BigEndian(*bytes, 1, 2);
    const unsigned type = (*bytes)[3];
    const auto expect_count = [&](unsigned wanted) -> std::optional<Failure> {
      if (count != wanted) {
        return AtLine(number, "a record of type " + Hex(type, 2) + " holds " + std::to_string(wanted) +
                                  " data bytes, not " + std::to_string(count));
      }
      return std::nullopt;
    };
    switch (type) {
      case intel::kData:
        for (unsigned i = 0; i < count; ++i) {
          if (auto refused = store.Put(base + ((offset + i) & kOffsetMask), (*bytes)[4 + i])) {
            return AtLine(number, *refused);
          }
        }
        break;
      case intel::kEndOfFile:
        if (auto bad = expect_count(0)) {
          return *bad;
        }
        ended = true;
        break;
      case intel::kExtendedSegment:
      case intel::kExtendedLinear:
        if (auto bad = expect_count(2)) {
          return *bad;
        }
        base = BigEndian(*bytes, 4, 2) << (type == intel::kExtendedSegment ? kSegmentShift : kLinearShift);
        break;
      case intel::kStartSegment:
      case intel::kStartLinear:
        if (auto bad = expect_count(4)) {
          return *bad;
        }
        break;  // a start address means nothing to the board
      default:
        return AtLine(number, "unknown record type " + Hex(type, 2));
    }
  }
  if (!ended) {
    return Failure{"no end-of-file record (:00000001FF)", 0};
  }
  return store.decoded();
}

Result<Decoded> DecodeSRecords(const std::vector<std::string_view>& lines, Store& store) {
  bool ended = false;
  // A count record (S5, S6) as the last record closes the file too: srec_cat
  // writes no S9 when the input has no start address.
  bool counted_last = false;
  unsigned data_records = 0;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::size_t number = index + 1;
    const std::string_view line = lines[index];
    if (line.empty()) {
      continue;
    }
    if (ended) {
      return AtLine(number, "a record after the end record");
    }
    if (line.size() < 2 || line.front() != kSRecordMark || line[1] < '0' || line[1] > '9') {
      return AtLine(number, "not an S-record (it must begin with S and a digit)");
    }
    const auto type = static_cast<unsigned>(line[1] - '0');
    if (type == 4) {
      return AtLine(number, "S4 records are reserved");
    }
    Result<std::vector<unsigned>> bytes = HexBytes(line.substr(2));
    if (!bytes) {
      return AtLine(number, bytes.Error().Reason);
    }
    const std::size_t address_bytes = kSRecordAddressBytes[type];
    if (bytes->size() < address_bytes + 2) {
      return AtLine(number, "a short line: an S" + std::to_string(type) + " record needs at least " +
                                std::to_string(address_bytes + 2) + " bytes");
    }
    const unsigned count = (*bytes)[0];
    if (bytes->size() != count + 1U) {
      return AtLine(number, "the record says " + std::to_string(count) + " bytes follow but " +
                                std::to_string(bytes->size() - 1) + " do");
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < bytes->size(); ++i) {
      sum += (*bytes)[i];
    }
    const unsigned expected = ~sum & kByteMask;
    if (bytes->back() != expected) {
      return AtLine(number, "wrong checksum " + Hex(bytes->back(), 2) + ", the record needs " + Hex(expected, 2));
    }
    const unsigned address = BigEndian(*bytes, 1, address_bytes);
    const std::size_t data_count = bytes->size() - address_bytes - 2;
    counted_last = type == 5 || type == 6;
    switch (type) {
      case 1:
      case 2:
      case 3:
        ++data_records;
        for (std::size_t i = 0; i < data_count; ++i) {
          if (auto refused = store.Put(address + static_cast<unsigned>(i), (*bytes)[1 + address_bytes + i])) {
            return AtLine(number, *refused);
          }
        }
        break;
      case 5:
      case 6:
        if (address != data_records) {
          return AtLine(number, "the count record says " + std::to_string(address) + " data records, but " +
                                    std::to_string(data_records) + " came before it");
        }
        break;
      case 7:
      case 8:
      case 9:
        ended = true;  // the start address means nothing to the board
        break;
      default:
        break;  // S0: the header
    }
  }
  if (!ended && !counted_last) {
    return Failure{"no end record (S7, S8 or S9, or a count record S5 or S6 last)", 0};
  }
  return store.decoded();
}

}  // namespace

const char* FormatName(Format format) {
  switch (format) {
    case Format::IntelHex:
      return "Intel HEX";
    case Format::SRecord:
      return "S-record";
    case Format::Raw:
      break;
  }
  return "raw";
}

Format FormatOf(std::span<const std::uint8_t> head) {
  if (head.empty() || !std::all_of(head.begin(), head.end(), IsText)) {
    return Format::Raw;
  }
  // Only the first line decides; the rest is read when it is decoded.
  const std::string_view all(reinterpret_cast<const char*>(head.data()), head.size());
  const std::string_view first = Lines(head.first(std::min(all.find('\n'), all.size()))).front();
  if (first.size() >= 2 && first.front() == kIntelMark && IsHexText(first.substr(1))) {
    return Format::IntelHex;
  }
  if (first.size() >= 3 && first.front() == kSRecordMark && first[1] >= '0' && first[1] <= '9' &&
      IsHexText(first.substr(2))) {
    return Format::SRecord;
  }
  return Format::Raw;
}

Result<Decoded> DecodeRecords(Format format, std::span<const std::uint8_t> text, std::span<std::uint8_t> memory) {
  const std::vector<std::string_view> lines = Lines(text);
  Store store(memory);
  return format == Format::SRecord ? DecodeSRecords(lines, store) : DecodeIntelHex(lines, store);
}

}  // namespace emuload::image
