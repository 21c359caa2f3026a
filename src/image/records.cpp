#include "image/records.h"

#include "image/format_table.h"
#include "image/placement.h"
#include "image/record_decoding.h"

namespace emuload::image {

Result<Decoded, Refusal> DecodeRecords(Format format, std::span<const std::uint8_t> text,
                                       std::span<std::uint8_t> memory, std::uint32_t base) {
  const RecordDialect& dialect = *EntryOf(format).Dialect;
  return DecodePlaced(memory, base, [&](std::span<std::uint8_t> window, std::uint32_t window_base) {
    return DecodeRecordLines(dialect, text, window, window_base);
  });
}

}  // namespace emuload::image
