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
#include "image/refusal.h"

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

class RecordDecoding;
struct RecordState;

/// What one record means to the board, told to the decoding
/// (`record_decoding.h`): its data bytes put, an address state set; a
/// refusal ends the decoding.
using RecordMeaning = std::optional<Refusal> (*)(const Record& record, std::size_t line, RecordDecoding& decoding,
                                                 RecordState& state);

/// A dialect of record files, known in one place: what its lines look
/// like to the sniffing, how one is read, what it means, and which records
/// close a file. The sniffing, the decoder and the completeness verdict all
/// read lines through it; a format of lines is its dialect and one entry
/// in the table of formats.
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
  /// What a record means to the board.
  RecordMeaning Meaning;
  /// Whether `record` ends the file wherever it stands (no record may
  /// follow it); nullptr for a dialect without end records, whose file is
  /// whole as it stands.
  bool (*Ends)(const Record& record);
  /// Whether `record` ends the file when it is the last record; nullptr as `Ends`.
  bool (*EndsWhenLast)(const Record& record);
  /// The refusal of a record after an ending one.
  std::string_view AfterEnd;
  /// The refusal of a file without an ending record (also a refusal of a
  /// file as a whole, which names no line).
  std::string_view NoEnd;
};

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
/// written, or was cut short. A dialect without end records is always whole.
[[nodiscard]] bool IsClosed(const RecordDialect& dialect, const std::vector<std::string_view>& lines);

// What the dialects' readers share.

/// The bytes that the hex digits of `digits` spell, or what is wrong with
/// them ("'G' is not a hex digit", "an odd number of hex digits").
[[nodiscard]] Result<std::vector<std::uint8_t>, std::string> HexBytes(std::string_view digits);
/// `count` bytes from `first` on as one big-endian number.
[[nodiscard]] std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t first, std::size_t count);
/// A line that is no record, or not yet a whole one.
[[nodiscard]] LineProblem NotARecord(std::string reason);
/// A whole record of type `type` that its line gets wrong.
[[nodiscard]] LineProblem Damaged(std::string reason, unsigned type);
/// "wrong checksum 0x1F, the record needs 0x1E".
[[nodiscard]] std::string WrongChecksum(unsigned found, unsigned needed);

}  // namespace emuload::image
