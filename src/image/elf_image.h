#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "image/decoded.h"
#include "image/file_bytes.h"
#include "image/refusal.h"

namespace emuload::image {

/// Decodes an executable ELF file (32- or 64-bit, either byte order) into
/// `memory`: the file bytes of each loadable segment at its physical
/// address, image address base + k to `memory`[k]. What a segment holds
/// only in memory (its size past the file size, a .bss) is not programmed,
/// so a segment without file bytes is passed over wherever it lies. Strict:
/// the identification, the header and program header sizes, the type
/// (an executable, not an object file), every table and segment inside the
/// file are checked; a segment with file bytes outside the window, or two
/// that give one address different bytes, is refused, and so is a file
/// with no bytes to program. Reads `file` on as far as the segments need.
/// As the loader decodes it: through the placement rule (`DecodePlaced`),
/// which offers the base that loads a file linked for another window.
Result<Decoded, Refusal> DecodeElf(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base = 0);

/// One decoding as above, at `base` alone, without the placement rule: the
/// table's decoder of ELF.
Result<Decoded, Refusal> DecodeElfOnce(FileBytes& file, std::span<std::uint8_t> memory, std::uint32_t base);

}  // namespace emuload::image
