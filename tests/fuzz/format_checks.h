#pragma once

#include <cstdint>
#include <span>

#include "based_input.h"
#include "image/format_table.h"

namespace emuload::fuzz {

/// Tells the format of `file` by its head (`FormatOf`, by the formats of
/// `formats`) and stops the process (`Require`) unless it follows the
/// table: a format told by its first bytes exactly when its magic test
/// holds (the first such in the table's order); a format of lines only
/// when some line begins as one of its records; a head all of text whose
/// first line that is not blank begins as a record of a format of lines is
/// a file of that format (the first in the table's order); anything else
/// the fallback.
void CheckFormatOf(std::span<const std::uint8_t> file,
                   std::span<const image::FormatEntry> formats = image::FormatTable());

/// Decodes the file of `input` as each format of lines of `formats`, with
/// its window base, whatever its head says (the decoders must stand any
/// bytes after a head that looks like records), through the decoder checks
/// (`CheckDecoder`) and the refusal checks of records (`CheckRecordRefusal`):
/// a refusal names the format decoded.
void CheckAsEachFormatOfLines(const BasedInput& input,
                              std::span<const image::FormatEntry> formats = image::FormatTable());

}  // namespace emuload::fuzz
