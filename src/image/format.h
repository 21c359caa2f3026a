#pragma once

#include <cstdint>
#include <span>

namespace emuload::image {

/// The formats an image file may have.
enum class Format {
  Raw,        ///< bytes as they go into the board, file byte base + k at board address k
  IntelHex,   ///< Intel HEX records (":LLAAAATT...CC")
  SRecord,    ///< Motorola S-records ("S1...", "S2...", "S3...")
  Elf,        ///< an executable ELF file, loaded by its segments' physical addresses
  O65,        ///< an o65 object file (ld65, ca65): no image, refused by name
  Utf16Text,  ///< records saved as UTF-16 text: refused by name
};

/// The name of a format as the console shows it.
[[nodiscard]] const char* FormatName(Format format);

/// The format of a file that begins with `head` (its first 8 KB, or all of
/// a shorter file), told by content alone:
/// - ELF: the ELF magic bytes;
/// - records: the first line that is not blank (after a UTF-8 byte-order
///   mark, with leading blanks passed over) begins as a record does (':',
///   or 'S' and a digit), whatever follows; or the head is all text and
///   some later line is a record, so that a text file whose records follow
///   a comment is refused at the comment rather than programmed as text;
/// - raw: anything else.
[[nodiscard]] Format FormatOf(std::span<const std::uint8_t> head);

}  // namespace emuload::image
