#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace emuload::image {

struct FormatEntry;

/// A format of image files, known by its name as the console shows it
/// ("Intel HEX"). What the program knows of a format is its entry in a
/// table of formats (`format_table.h`). The built-in formats' values are
/// below; a new format defines its own in its own header
/// (`inline constexpr Format kNAME{"its name"}`).
class Format {
 public:
  /// `name`: a string literal, which `FormatName` hands on as it is.
  constexpr explicit Format(std::string_view name) : name_(name) {}

  /// As the console shows it: "Intel HEX".
  [[nodiscard]] constexpr std::string_view Name() const { return name_; }
  friend constexpr bool operator==(Format a, Format b) { return a.name_ == b.name_; }

  static const Format Raw;        ///< bytes as they go into the board, file byte base + k at board address k
  static const Format IntelHex;   ///< Intel HEX records (":LLAAAATT...CC")
  static const Format SRecord;    ///< Motorola S-records ("S1...", "S2...", "S3...")
  static const Format Elf;        ///< an executable ELF file, loaded by its segments' physical addresses
  static const Format O65;        ///< an o65 object file (ld65, ca65): no image, refused by name
  static const Format Utf16Text;  ///< records saved as UTF-16 text: refused by name
  static const Format Text;       ///< text that holds no records (a source, an object, a map): refused by name

 private:
  std::string_view name_;
};

inline constexpr Format Format::Raw{"raw"};
inline constexpr Format Format::IntelHex{"Intel HEX"};
inline constexpr Format Format::SRecord{"S-record"};
inline constexpr Format Format::Elf{"ELF"};
inline constexpr Format Format::O65{"o65 object"};
inline constexpr Format Format::Utf16Text{"UTF-16 text"};
inline constexpr Format Format::Text{"text"};

/// The name of a format as the console shows it.
[[nodiscard]] const char* FormatName(Format format);

/// The format of a file that begins with `head` (its first 8 KB, or all of
/// a shorter file), told by content alone, by the formats of `table` (the
/// program's own, `FormatTable()`, unless told):
/// - a format with a magic number: its first bytes (ELF, o65, UTF-16 records);
/// - records: the first line that is not blank (after a UTF-8 byte-order
///   mark, with leading blanks passed over) begins as a record of a format
///   of lines does (':', or 'S' and a digit), whatever follows; or the head
///   is all text and some later line is a record, so that a text file whose
///   records follow a comment is refused at the comment rather than
///   programmed as text;
/// - the fallback (raw): anything else.
[[nodiscard]] Format FormatOf(std::span<const std::uint8_t> head);
[[nodiscard]] Format FormatOf(std::span<const std::uint8_t> head, std::span<const FormatEntry> table);

/// The format of lines of `table` whose records `head` holds, as `FormatOf`
/// tells records; null when it holds none.
[[nodiscard]] const FormatEntry* RecordFormatOf(std::span<const std::uint8_t> head, std::span<const FormatEntry> table);

}  // namespace emuload::image
