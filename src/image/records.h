#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"
#include "image/decoded.h"
#include "image/format.h"
#include "image/refusal.h"

namespace emuload::image {

/// Decodes the whole file `text` of records in `format` into `memory`:
/// image address base + k to `memory`[k]; bytes no record gives are left
/// as they are. Strict, as the writers of such files are: a UTF-8
/// byte-order mark first, blank lines, trailing spaces and tabs, LF, CR LF
/// or lone CR line ends, and a final Ctrl-Z or CP/M's Ctrl-Z padding are
/// accepted; anything else must be a well-formed record with a correct
/// checksum (Intel HEX: 00 to 05, an extended address record with a zero
/// address field; S-records: S0 to S9 but S4, count records without data
/// and with the right count), the file must end with an end record (Intel
/// HEX: type 01; S-records: S7, S8 or S9, or a count record S5 or S6 last),
/// all data must lie inside the window, no two records may give one
/// address different bytes, and there must be some data. A refusal names
/// the first wrong line; data outside the window comes with the base that
/// loads the file, when one does (the placement rule, `DecodePlaced`, as
/// the loader decodes it).
Result<Decoded, Refusal> DecodeRecords(Format format, std::span<const std::uint8_t> text,
                                       std::span<std::uint8_t> memory, std::uint32_t base = 0);

}  // namespace emuload::image
