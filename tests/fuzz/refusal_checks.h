#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "image/format_table.h"
#include "image/refusal.h"

namespace emuload::fuzz {

/// The bytes of the board's memory: the window a decoder may program.
constexpr std::size_t kWindowBytes = 8192;

/// Stops the process (`Require`) unless a refusal of the file of records
/// `file`, loaded with window base `base`, has a reason and either names a
/// line of the file that is not blank, or is one of the refusals of a file
/// as a whole (no end record of a format of lines of `formats`, no data,
/// too large) word for word with line 0; and unless data outside the
/// window is refused as "data at address A, outside B-C" with B-C the
/// window at `base` and A outside it. A suggested base comes only with such
/// a refusal, is 8 KB-aligned and is not `base`.
void CheckRecordRefusal(const image::Refusal& refusal, std::span<const std::uint8_t> file, std::uint32_t base,
                        std::span<const image::FormatEntry> formats = image::FormatTable());

/// The same for an ELF file: a reason, no line (an ELF file has none), and a
/// segment outside the window refused as "the loadable segment at A-L,
/// outside B-C" with B-C the window at `base` and A-L not inside it; an
/// overlap names its address, inside the window.
void CheckElfRefusal(const image::Refusal& refusal, std::uint32_t base);

}  // namespace emuload::fuzz
