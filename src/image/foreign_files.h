#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "image/decoded.h"
#include "image/file_bytes.h"
#include "image/refusal.h"

namespace emuload::image {

/// Whether `head` begins as an o65 object file does, as ld65 and ca65 write
/// them: the marker 01 00 and "o65".
[[nodiscard]] bool IsO65(std::span<const std::uint8_t> head);

/// An o65 object is no image: refused by name, with what makes one of it.
Result<Decoded, Refusal> RefuseO65(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base);

/// Whether `head` is a file of records saved as UTF-16 text: a UTF-16
/// byte-order mark (FF FE or FE FF) and, in the code units after it, the
/// start of a record as the record dialects tell it.
[[nodiscard]] bool IsUtf16Records(std::span<const std::uint8_t> head);

/// Records saved as UTF-16 text: refused by name, with how to save them.
Result<Decoded, Refusal> RefuseUtf16(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base);

/// Whether `head` (a file's first 8 KB) is text from end to end: printable
/// characters (ASCII or UTF-8), tabs, line ends and page breaks, with at
/// least one line end. Asked once no format of lines has told the file
/// (records are text too); a file without a line end, an empty one among
/// them, stays a raw image.
[[nodiscard]] bool IsPlainText(std::span<const std::uint8_t> head);

/// A text file given for an image (a C or assembler source, an object
/// file or a map of the linker's): refused by name, with what it looks like.
Result<Decoded, Refusal> RefuseText(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base);

}  // namespace emuload::image
