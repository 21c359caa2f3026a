#pragma once

#include "image/record_lines.h"

namespace emuload::image {

/// Motorola S-records ("S1...", "S2...", "S3..."): a header (S0), data
/// with 16-, 24- or 32-bit addresses (S1-S3), count records (S5, S6) that
/// must match the data records before them, and an end record (S7-S9) with
/// a start address that means nothing to the board. Its line readers and
/// its meaning, for the table.
extern const RecordDialect kSRecordDialect;

}  // namespace emuload::image
