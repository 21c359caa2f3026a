#include "image/records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/format_table.h"
#include "image/hex_text.h"
#include "image/placement.h"
#include "image/record_lines.h"
#include "image/text_lines.h"
#include "text/numbers.h"

namespace emuload::image {
namespace {

constexpr unsigned kSegmentShift = 4;
constexpr unsigned kLinearShift = 16;
constexpr unsigned kOffsetMask = 0xFFFF;
/// Image addresses are 32 bits wide.
constexpr std::uint64_t kAddressMask = 0xFFFFFFFF;
constexpr int kByteDigits = 2;
constexpr int kAddressDigits = 4;

/// Intel HEX record types.
namespace intel {
constexpr unsigned kData = 0x00;
constexpr unsigned kEndOfFile = 0x01;
constexpr unsigned kExtendedSegment = 0x02;
constexpr unsigned kStartSegment = 0x03;
constexpr unsigned kExtendedLinear = 0x04;
constexpr unsigned kStartLinear = 0x05;
constexpr unsigned kAddressBytes = 2;
constexpr unsigned kStartAddressBytes = 4;
}  // namespace intel

/// S-record types.
namespace srecord {
constexpr unsigned kHeader = 0;
constexpr unsigned kReserved = 4;
constexpr unsigned kCount16 = 5;
constexpr unsigned kCount24 = 6;
bool IsData(unsigned type) { return type > kHeader && type < kReserved; }
bool IsCount(unsigned type) { return type == kCount16 || type == kCount24; }
}  // namespace srecord

std::string Hex(std::uint64_t value, int digits) { return text::HexText(value, digits); }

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
  std::optional<Refusal> Put(std::size_t line, std::uint64_t address, std::uint8_t value) {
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

/// What the records so far leave for the next one.
struct RecordState {
  /// Intel HEX: the upper address that the last type 02 or 04 set, and
  /// whether it was 04's linear one.
  std::uint64_t Upper = 0;
  bool Linear = false;
  /// S-records: the data records so far, for the count records.
  std::uint64_t DataRecords = 0;
};

/// What one record means to the board, told to the decoding; a refusal
/// ends it. Each dialect has its own.
using RecordMeaning = std::optional<Refusal> (*)(const Record& record, std::size_t line, Decoding& decoding,
                                                 RecordState& state);

std::optional<Refusal> DataBytesFault(const Record& record, std::size_t line, const Decoding& decoding,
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
  if (state.Linear) {
    return (state.Upper + offset + index) & kAddressMask;
  }
  return state.Upper + ((offset + index) & kOffsetMask);
}

std::optional<Refusal> IntelHexMeaning(const Record& record, std::size_t line, Decoding& decoding, RecordState& state) {
  switch (record.Type) {
    case intel::kData:
      for (std::size_t i = 0; i < record.Data.size(); ++i) {
        if (auto refused = decoding.Put(line, IntelHexAddress(state, record.Address, i), record.Data[i])) {
          return refused;
        }
      }
      return std::nullopt;
    case intel::kEndOfFile:
      return DataBytesFault(record, line, decoding, 0);
    case intel::kExtendedSegment:
    case intel::kExtendedLinear:
      if (auto bad = DataBytesFault(record, line, decoding, intel::kAddressBytes)) {
        return bad;
      }
      if (record.Address != 0) {
        return decoding.Fail(line, "a record of type " + Hex(record.Type, kByteDigits) +
                                       " must have the address field " + Hex(0, kAddressDigits) + ", not " +
                                       Hex(record.Address, kAddressDigits));
      }
      state.Linear = record.Type == intel::kExtendedLinear;
      state.Upper = ((std::uint64_t{record.Data[0]} << 8U) | record.Data[1])
                    << (state.Linear ? kLinearShift : kSegmentShift);
      return std::nullopt;
    case intel::kStartSegment:
    case intel::kStartLinear:
      return DataBytesFault(record, line, decoding, intel::kStartAddressBytes);  // a start address means nothing here
    default:
      return decoding.Fail(line, "unknown record type " + Hex(record.Type, kByteDigits));
  }
}

std::optional<Refusal> SRecordMeaning(const Record& record, std::size_t line, Decoding& decoding, RecordState& state) {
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
  // S0, the header, and the start address of S7 to S9 say nothing to the board.
  return std::nullopt;
}

/// The lines of a file, each read through its dialect and told to the
/// decoding: the same steps for every dialect, only the meaning differs.
Result<Decoded, Refusal> DecodeLines(const RecordDialect& dialect, RecordMeaning meaning,
                                     const std::vector<std::string_view>& lines, Decoding& decoding) {
  bool ended = false;
  bool ended_if_last = false;
  RecordState state;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::size_t number = index + 1;
    const std::string_view line = WithoutTrailingBlanks(lines[index]);
    if (line.empty()) {
      continue;
    }
    if (std::string fault = LineFault(line); !fault.empty()) {
      return decoding.Fail(number, std::move(fault));
    }
    if (ended) {
      return decoding.Fail(number, std::string(dialect.AfterEnd));
    }
    Result<Record, LineProblem> record = dialect.Read(line);
    if (!record) {
      return decoding.Fail(number, record.Error().Reason);
    }
    if (auto refused = meaning(*record, number, decoding, state)) {
      return *refused;
    }
    ended = dialect.Ends(*record);
    ended_if_last = dialect.EndsWhenLast(*record);
  }
  if (!ended && !ended_if_last) {
    return decoding.Fail(0, std::string(dialect.NoEnd));
  }
  return decoding.Finish();
}

Result<Decoded, Refusal> DecodeOnce(const RecordDialect& dialect, const std::vector<std::string_view>& lines,
                                    std::span<std::uint8_t> memory, std::uint32_t base) {
  Decoding decoding(dialect.Kind, memory, base);
  return DecodeLines(dialect, dialect.Kind == Format::SRecord ? SRecordMeaning : IntelHexMeaning, lines, decoding);
}

}  // namespace

Result<Decoded, Refusal> DecodeRecords(Format format, std::span<const std::uint8_t> text,
                                       std::span<std::uint8_t> memory, std::uint32_t base) {
  const RecordDialect& dialect = *EntryOf(format).Dialect;
  const std::vector<std::string_view> lines = RecordFileLines(text);
  Result<Decoded, Refusal> decoded = DecodeOnce(dialect, lines, memory, base);
  if (decoded) {
    return decoded;
  }
  Refusal refusal = decoded.Error();
  if (!IsClosed(dialect, lines)) {
    refusal.Why = RefusalKind::Unfinished;
  }
  if (refusal.SuggestedBase) {
    // The suggestion stands only if the file loads with it.
    std::vector<std::uint8_t> trial(memory.size());
    if (!DecodeOnce(dialect, lines, trial, *refusal.SuggestedBase)) {
      refusal.SuggestedBase.reset();
    }
  }
  return refusal;
}

}  // namespace emuload::image
