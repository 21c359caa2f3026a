#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "image/format.h"

namespace emuload::image {

/// One record as its line gives it, checksum and count already checked.
struct Record {
  unsigned Type = 0;               ///< Intel HEX: the type byte; S-records: the digit after S
  std::uint32_t Address = 0;       ///< the address field
  std::vector<std::uint8_t> Data;  ///< the bytes after the address, before the checksum
};

/// Why a line is not a record.
struct LineProblem {
  std::string Reason;
  /// The type of a record whose line is whole (hex digits, all the bytes its
  /// count asks for) but whose checksum, or a byte past its count, is wrong:
  /// a damaged record, where a line cut off by its writer has none.
  std::optional<unsigned> WholeType = std::nullopt;
};

/// A dialect of record files, known in one place: what its lines look
/// like to the sniffing, how one is read, and which records close a file.
/// The sniffing, the decoder and the completeness verdict all read lines
/// through it.
struct RecordDialect {
  Format Kind;
  /// Whether the first line of a file that is not blank begins as a record
  /// of this dialect; in a file that is not all text (`all_text` false) it
  /// asks for more, so that a binary image is not taken for records.
  bool (*BeginsAs)(std::string_view line, bool all_text);
  /// Whether a later line is a record as far as its characters go.
  bool (*LooksLike)(std::string_view line);
  /// Reads one line that holds no blank before it and no byte that is not
  /// text: the record, or what is wrong with it.
  Result<Record, LineProblem> (*Read)(std::string_view line);
  /// Whether `record` ends the file wherever it stands (no record may follow it).
  bool (*Ends)(const Record& record);
  /// Whether `record` ends the file when it is the last record.
  bool (*EndsWhenLast)(const Record& record);
  /// The refusal of a record after an ending one.
  std::string_view AfterEnd;
  /// The refusal of a file without an ending record.
  std::string_view NoEnd;
};

extern const RecordDialect kIntelHexDialect;
extern const RecordDialect kSRecordDialect;

/// The lines of a file of records as every reader takes them: after a
/// UTF-8 byte-order mark, without the Ctrl-Z marks that end it, split at
/// LF, CR LF or lone CR.
[[nodiscard]] std::vector<std::string_view> RecordFileLines(std::span<const std::uint8_t> text);

/// What is wrong with a line before its record is read: a byte that is not
/// text, or a blank before the record. Empty when nothing is.
[[nodiscard]] std::string LineFault(std::string_view line);

/// The completeness verdict: whether the lines, as `RecordFileLines` gives
/// them, hold a record that ends the file, whole even if damaged (the
/// decoder refuses it with its reason). A file without one is still being
/// written, or was cut short.
[[nodiscard]] bool IsClosed(const RecordDialect& dialect, const std::vector<std::string_view>& lines);

}  // namespace emuload::image
