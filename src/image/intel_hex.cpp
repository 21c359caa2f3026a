/*
 * Turns lines of Intel HEX into records, and records into bytes at image addresses, through the
 * functions gathered in one dialect object at the end. A line is first parsed and checked by
 * itself, with no knowledge of the lines before it. The meaning step then applies the record, and
 * RecordState carries the upper address from an extended address record to the data records after
 * it, so records must be applied in file order.
 */
#include "image/intel_hex.h"

#include <string>

#include "image/hex_text.h"
#include "image/record_decoding.h"
#include "text/numbers.h"

namespace emuload::image {
namespace {

constexpr unsigned kByteMask = 0xFF;
constexpr int kByteDigits = 2;
constexpr int kAddressDigits = 4;
constexpr unsigned kSegmentShift = 4;
constexpr unsigned kLinearShift = 16;
constexpr unsigned kOffsetMask = 0xFFFF;
/// Image addresses are 32 bits wide.
constexpr std::uint64_t kAddressMask = 0xFFFFFFFF;

/// Intel HEX: count, two address bytes, type and checksum around the data.
namespace intel {
constexpr char kMark = ':';
constexpr std::size_t kFrameBytes = 5;
// Indexes into the decoded bytes, after the mark: ":02000004FFFFFC" gives 02 00 00 04 FF FF FC,
// with the type at 3 and the data from 4.
constexpr std::size_t kTypeByte = 3;
constexpr std::size_t kFirstDataByte = 4;
constexpr std::size_t kAddressBytes = 2;
/// Record types.
constexpr unsigned kData = 0x00;
constexpr unsigned kEndOfFile = 0x01;
constexpr unsigned kExtendedSegment = 0x02;
constexpr unsigned kStartSegment = 0x03;
constexpr unsigned kExtendedLinear = 0x04;
constexpr unsigned kStartLinear = 0x05;
constexpr unsigned kUpperAddressBytes = 2;
constexpr unsigned kStartAddressBytes = 4;
}  // namespace intel

std::string Hex(std::uint64_t value, int digits = kByteDigits) { return text::HexText(value, digits); }

// Checks go from the mark to the digits, the length and the checksum, each relying on the one
// before. The line must not be empty, because front() on an empty view is undefined.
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
    // The minimum length checked above keeps this subtraction from wrapping below zero.
    std::string reason = "the record says " + std::to_string(count) + " data bytes but holds " +
                         std::to_string(bytes.size() - intel::kFrameBytes);
    // Too many bytes make a damaged record that keeps its type; too few make no record at all. A
    // count of 16 with 20 bytes in total holds 15 data bytes and is the second case.
    return bytes.size() > count + intel::kFrameBytes ? Damaged(std::move(reason), type) : NotARecord(std::move(reason));
  }
  unsigned sum = 0;
  for (const unsigned byte : bytes) {
    sum += byte;
  }
  // The checksum is part of the sum, so a good record adds up to 0 modulo 256: ":00000001FF" gives
  // 0x01 + 0xFF = 0x100.
  if ((sum & kByteMask) != 0) {
    // The second value is the checksum that would have fitted. For ":00000001FE" the sum is 0xFF,
    // and 0xFE - 0xFF masked to a byte is 0xFF.
    return Damaged(WrongChecksum(bytes.back(), (bytes.back() - sum) & kByteMask), type);
  }
  Record record;
  record.Type = type;
  record.Address = BigEndian(bytes, 1, intel::kAddressBytes);
  // Leaves out the checksum at the end; a count of 0 gives an empty range.
  record.Data.assign(bytes.begin() + intel::kFirstDataByte, bytes.end() - 1);
  return record;
}

/// In a file that is not all text, an Intel mark counts only with a hex
/// digit after it, so a binary image that merely starts with the byte ':'
/// (an 8080's LDA) stays raw.
bool BeginsAsIntelHex(std::string_view line, bool all_text) {
  return !line.empty() && line.front() == intel::kMark && (all_text || text::IsHexDigits(line.substr(1, 1)));
}

// Tests the mark and the digits only, so a record with a wrong count or checksum still looks like
// one.
bool LooksLikeIntelHex(std::string_view line) {
  return line.size() >= 2 && line.front() == intel::kMark && text::IsHexDigits(line.substr(1));
}

// The type alone decides; an end record that wrongly holds data is refused later, in
// IntelHexMeaning.
bool IntelHexEnds(const Record& record) { return record.Type == intel::kEndOfFile; }
bool IntelHexEndsWhenLast(const Record& record) { return IntelHexEnds(record); }
// Gives nothing when the count is right. Callers run it before they index the data, which has no
// bounds check of its own.
std::optional<Refusal> DataBytesFault(const Record& record, std::size_t line, const RecordDecoding& decoding,
                                      std::size_t wanted) {
  if (record.Data.size() != wanted) {
    return decoding.Fail(line, "a record of type " + Hex(record.Type, kByteDigits) + " holds " +
                                   std::to_string(wanted) + " data bytes, not " + std::to_string(record.Data.size()));
  }
  return std::nullopt;
}

/// The image address of data byte `index` of a record at `offset`. Under a
/// segment (type 02) the offset wraps within its 64 KB; under a linear
/// upper address (type 04) the address runs on into the next 64 KB, and
/// wraps modulo 4 G, as the format says.
std::uint64_t IntelHexAddress(const RecordState& state, std::uint32_t offset, std::size_t index) {
  // With Upper 0x10000, offset 0xFFFF and index 1, the linear case gives 0x20000 and the segment
  // case wraps back to 0x10000.
  if (state.Linear) {
    return (state.Upper + offset + index) & kAddressMask;
  }
  return state.Upper + ((offset + index) & kOffsetMask);
}

std::optional<Refusal> IntelHexMeaning(const Record& record, std::size_t line, RecordDecoding& decoding,
                                       RecordState& state) {
  switch (record.Type) {
    case intel::kData:
      for (std::size_t i = 0; i < record.Data.size(); ++i) {
        // The first refused byte ends the record; the bytes after it are not put.
        if (auto refused = decoding.Put(line, IntelHexAddress(state, record.Address, i), record.Data[i])) {
          return refused;
        }
      }
      return std::nullopt;
    case intel::kEndOfFile:
      return DataBytesFault(record, line, decoding, 0);
    case intel::kExtendedSegment:
    case intel::kExtendedLinear:
      if (auto bad = DataBytesFault(record, line, decoding, intel::kUpperAddressBytes)) {
        return bad;
      }
      // This check and the one on the data size come before the state changes, so a refused record
      // leaves the upper address as it was.
      if (record.Address != 0) {
        return decoding.Fail(line, "a record of type " + Hex(record.Type, kByteDigits) +
                                       " must have the address field " + Hex(0, kAddressDigits) + ", not " +
                                       Hex(record.Address, kAddressDigits));
      }
      // Must be set before Upper, whose shift depends on it. Data 12 34 gives 0x12340000 for type
      // 04 and 0x12340 for type 02.
      state.Linear = record.Type == intel::kExtendedLinear;
      state.Upper = ((std::uint64_t{record.Data[0]} << 8U) | record.Data[1])
                    << (state.Linear ? kLinearShift : kSegmentShift);
      return std::nullopt;
    case intel::kStartSegment:
    case intel::kStartLinear:
      // The start address means nothing to the board; -info shows it.
      if (auto bad = DataBytesFault(record, line, decoding, intel::kStartAddressBytes)) {
        return bad;
      }
      if (record.Type == intel::kStartLinear) {
        decoding.SetStart(BigEndian(record.Data, 0, intel::kStartAddressBytes));
      } else {
        // CS:IP, as a real-mode x86 reaches it.
        const std::uint64_t segment = BigEndian(record.Data, 0, intel::kUpperAddressBytes);
        const std::uint64_t offset = BigEndian(record.Data, intel::kUpperAddressBytes, intel::kUpperAddressBytes);
        // The sum is not cut to 20 bits: F000:FFF0 gives 0xFFFF0, and FFFF:0010 gives 0x100000.
        decoding.SetStart((segment << kSegmentShift) + offset);
      }
      return std::nullopt;
    default:
      // An unknown type stops the decoding instead of being skipped.
      return decoding.Fail(line, "unknown record type " + Hex(record.Type, kByteDigits));
  }
}

}  // namespace

// The values are matched to the members by position. The two end tests have the same signature, so
// swapping them would still compile.
const RecordDialect kIntelHexDialect = {Format::IntelHex,
                                        BeginsAsIntelHex,
                                        LooksLikeIntelHex,
                                        ReadIntelHex,
                                        IntelHexMeaning,
                                        IntelHexEnds,
                                        IntelHexEndsWhenLast,
                                        "a record after the end-of-file record",
                                        "no end-of-file record (:00000001FF)"};

}  // namespace emuload::image
