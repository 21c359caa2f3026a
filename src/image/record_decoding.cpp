#include "image/record_decoding.h"

#include <string_view>
#include <utility>
#include <vector>

#include "image/hex_text.h"
#include "image/text_lines.h"
#include "text/numbers.h"

namespace emuload::image {
namespace {

/// The largest file of records read.
constexpr std::size_t kMaxRecordFile = std::size_t{1} << 20;
constexpr int kByteDigits = 2;
constexpr int kAddressDigits = 4;

std::string Hex(std::uint64_t value, int digits) { return text::HexText(value, digits); }

}  // namespace

Refusal RecordDecoding::Fail(std::size_t line, std::string reason) const {
  if (outside_) {
    return *outside_;
  }
  return Refusal{format_, std::move(reason), line, std::nullopt};
}

std::optional<Refusal> RecordDecoding::Put(std::size_t line, std::uint64_t address, std::uint8_t value) {
  switch (placement_.Put(address, value)) {
    case Placement::Outcome::Stored:
      break;
    case Placement::Outcome::Outside:
      if (!outside_) {
        outside_ = Refusal{format_, "data at address " + AddressText(address) + ", outside " + placement_.WindowText(),
                           line, std::nullopt};
      }
      break;
    case Placement::Outcome::Conflict:
      return Fail(line, "overlapping records give address " + Hex(address, kAddressDigits) + " both " +
                            Hex(placement_.Held(address), kByteDigits) + " and " + Hex(value, kByteDigits));
  }
  return std::nullopt;
}

Result<Decoded, Refusal> RecordDecoding::Finish() const {
  if (outside_) {
    Refusal refusal = *outside_;
    refusal.DataSpan = placement_.Given();
    return refusal;
  }
  if (placement_.Bytes() == 0) {
    return Refusal{format_, "it holds no data", 0, std::nullopt};
  }
  Decoded decoded = placement_.Summary();
  decoded.Start = start_;
  return decoded;
}

namespace {

Result<Decoded, Refusal> DecodeLines(const RecordDialect& dialect, const std::vector<std::string_view>& lines,
                                     RecordDecoding& decoding) {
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
    if (auto refused = dialect.Meaning(*record, number, decoding, state)) {
      return *refused;
    }
    if (dialect.Ends != nullptr) {
      ended = dialect.Ends(*record);
      ended_if_last = dialect.EndsWhenLast(*record);
    }
  }
  if (dialect.Ends != nullptr && !ended && !ended_if_last) {
    return decoding.Fail(0, std::string(dialect.NoEnd));
  }
  return decoding.Finish();
}

}  // namespace

Result<Decoded, Refusal> DecodeRecordLines(const RecordDialect& dialect, std::span<const std::uint8_t> text,
                                           std::span<std::uint8_t> memory, std::uint32_t base) {
  const std::vector<std::string_view> lines = RecordFileLines(text);
  RecordDecoding decoding(dialect.Kind, memory, base);
  Result<Decoded, Refusal> decoded = DecodeLines(dialect, lines, decoding);
  if (!decoded && !IsClosed(dialect, lines)) {
    Refusal refusal = decoded.Error();
    refusal.Why = RefusalKind::Unfinished;
    return refusal;
  }
  return decoded;
}

Result<Decoded, Refusal> DecodeRecordFile(const RecordDialect& dialect, FileBytes& file, std::span<std::uint8_t> memory,
                                          std::uint32_t base) {
  if (!file.ReachEnd(kMaxRecordFile)) {
    return Refusal{dialect.Kind, "larger than any 8K image needs", 0, std::nullopt};
  }
  return DecodeRecordLines(dialect, file.Bytes(), memory, base);
}

}  // namespace emuload::image
