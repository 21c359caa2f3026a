#pragma once

#include "image/record_lines.h"

namespace emuload::image {

/// Intel HEX (":LLAAAATT...CC"): data records (00) under the upper address
/// of an extended segment (02) or linear (04) address record, start
/// addresses (03, 05) that mean nothing to the board, and the end-of-file
/// record (01) last. Its line readers and its meaning, for the table.
extern const RecordDialect kIntelHexDialect;

}  // namespace emuload::image
