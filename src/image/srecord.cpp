#include "image/srecord.h"

#include <array>
#include <string>

#include "image/hex_text.h"
#include "image/record_decoding.h"
#include "text/numbers.h"

namespace emuload::image {
namespace {

constexpr unsigned kByteMask = 0xFF;
constexpr int kAddressDigits = 4;
/// Image addresses are 32 bits wide.
constexpr std::uint64_t kAddressMask = 0xFFFFFFFF;

/// S-records: "S", the type digit, then count, address, data and checksum.
namespace srecord {
constexpr char kMark = 'S';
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
}  // namespace srecord

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

std::string Hex(std::uint64_t value, int digits) { return text::HexText(value, digits); }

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

bool BeginsAsSRecord(std::string_view line, bool /*all_text*/) {
  return line.size() >= 2 && line.front() == srecord::kMark && IsDigit(line[1]);
}

bool LooksLikeSRecord(std::string_view line) {
  return line.size() >= 3 && line.front() == srecord::kMark && IsDigit(line[1]) && text::IsHexDigits(line.substr(2));
}

bool SRecordEnds(const Record& record) { return record.Type >= srecord::kEnd32 && record.Type <= srecord::kEnd16; }
/// A count record (S5, S6) as the last record closes the file too: srec_cat
/// writes no S9 when the input has no start address.
bool SRecordEndsWhenLast(const Record& record) {
  return SRecordEnds(record) || record.Type == srecord::kCount16 || record.Type == srecord::kCount24;
}

std::optional<Refusal> SRecordMeaning(const Record& record, std::size_t line, RecordDecoding& decoding,
                                      RecordState& state) {
  std::uint64_t& data_records = state.DataRecords;
  if (srecord::IsData(record.Type)) {
    ++data_records;
    if (!record.Data.empty() && record.Address + (record.Data.size() - 1) > kAddressMask) {
      return decoding.Fail(line, "data from " + AddressText(record.Address) + " runs past " +
                                     Hex(kAddressMask, kAddressDigits) + ", the end of the 32-bit address space");
    }
    for (std::size_t i = 0; i < record.Data.size(); ++i) {
      if (auto refused = decoding.Put(line, std::uint64_t{record.Address} + i, record.Data[i])) {
        return refused;
      }
    }
  } else if (srecord::IsCount(record.Type)) {
    if (!record.Data.empty()) {
      return decoding.Fail(line, "an S" + std::to_string(record.Type) + " count record holds no data bytes, not " +
                                     std::to_string(record.Data.size()));
    }
    if (record.Address != data_records) {
      return decoding.Fail(line, "the count record says " + std::to_string(record.Address) + " data records, but " +
                                     std::to_string(data_records) + " came before it");
    }
  }
  // S0, the header, and the start address of S7 to S9 say nothing to the
  // board; -info shows the start address.
  if (SRecordEnds(record)) {
    decoding.SetStart(record.Address);
  }
  return std::nullopt;
}

}  // namespace

const RecordDialect kSRecordDialect = {Format::SRecord,
                                       BeginsAsSRecord,
                                       LooksLikeSRecord,
                                       ReadSRecord,
                                       SRecordMeaning,
                                       SRecordEnds,
                                       SRecordEndsWhenLast,
                                       "a record after the end record",
                                       "no end record (S7, S8 or S9, or a count record S5 or S6 last)"};

}  // namespace emuload::image
