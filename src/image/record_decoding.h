#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "image/decoded.h"
#include "image/file_bytes.h"
#include "image/format.h"
#include "image/placement.h"
#include "image/record_lines.h"
#include "image/refusal.h"

namespace emuload::image {

/// What the records so far leave for the next one, for a dialect's meaning.
struct RecordState {
  /// The upper address that the last address record set, and whether it
  /// runs on linearly (Intel HEX: type 04) or wraps in its 64 KB (type 02).
  std::uint64_t Upper = 0;
  bool Linear = false;
  /// The data records so far, for the count records (S5, S6).
  std::uint64_t DataRecords = 0;
};

/// One decoding of a file of records. Data outside the window does not end
/// it at once: the first such line is kept and the rest is read on, so that
/// all the file's addresses are known for the base that would load it. Any
/// other fault ends it, with the earlier outside data as its refusal.
class RecordDecoding {
 public:
  RecordDecoding(Format format, std::span<std::uint8_t> memory, std::uint32_t base)
      : format_(format), placement_(memory, base) {}

  /// The refusal for a fault on `line` (0: the file as a whole).
  [[nodiscard]] Refusal Fail(std::size_t line, std::string reason) const;
  /// Stores a data byte of `line`; a refusal when that ends the decoding.
  std::optional<Refusal> Put(std::size_t line, std::uint64_t address, std::uint8_t value);
  /// The start address that a record gives; the last one given holds.
  void SetStart(std::uint64_t address) { start_ = address; }
  /// The end of a file that was read to its end without another fault.
  [[nodiscard]] Result<Decoded, Refusal> Finish() const;

 private:
  Format format_;
  Placement placement_;
  std::optional<Refusal> outside_;
  std::optional<std::uint64_t> start_;
};

/// Decodes the whole file `text` of records of `dialect` into `memory`,
/// once, at `base`: each line that is not blank read by the dialect and
/// told to its meaning, the same steps for every dialect. A refusal of a
/// file without its end record is `Unfinished`; one of data outside the
/// window gives where the data lies (`DataSpan`) for the placement rule.
Result<Decoded, Refusal> DecodeRecordLines(const RecordDialect& dialect, std::span<const std::uint8_t> text,
                                           std::span<std::uint8_t> memory, std::uint32_t base);

/// As above for a file read on whole from `file`, up to 1 MB (far more than
/// any 8 KB image needs: one-byte records of the whole memory take some 125 KB).
Result<Decoded, Refusal> DecodeRecordFile(const RecordDialect& dialect, FileBytes& file, std::span<std::uint8_t> memory,
                                          std::uint32_t base);

/// The table's decoder of the format of lines of `kDialect`.
template <const RecordDialect& kDialect>
Result<Decoded, Refusal> LinesDecoder(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base) {
  return DecodeRecordFile(kDialect, file, memory, base);
}

}  // namespace emuload::image
