// Fuzz target: a file of Intel HEX or S-records, as `ProgramImage` reads it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "decoder_checks.h"
#include "image/records.h"
#include "require.h"

namespace emuload::fuzz {
namespace {

/// How much of a file's head tells its format, as the program reads it.
constexpr std::size_t kHeadBytes = 8192;

/// The refusals of a records file that name no line: the end record is missing.
const RefusalRules kRecordRules{
    Place::Line,
    {"no end-of-file record (:00000001FF)", "no end record (S7, S8 or S9, or a count record S5 or S6 last)"}};

bool IsText(std::uint8_t byte) {
  constexpr std::uint8_t kFirstPrintable = 0x20;
  constexpr std::uint8_t kLastPrintable = 0x7E;
  return (byte >= kFirstPrintable && byte <= kLastPrintable) || byte == '\t' || byte == '\r' || byte == '\n';
}

/// The format is told by the head's first line alone, and a head with any
/// byte that is not text is a raw image.
void CheckFormatOf(std::span<const std::uint8_t> input) {
  const std::span<const std::uint8_t> head = input.first(std::min(input.size(), kHeadBytes));
  const image::Format format = image::FormatOf(head);
  if (!std::all_of(head.begin(), head.end(), IsText)) {
    Require(format == image::Format::Raw, "a head with a byte that is not text is taken for records");
    return;
  }
  const auto line_end = std::find(head.begin(), head.end(), '\n');
  const std::span<const std::uint8_t> first_line(head.begin(), line_end);
  Require(image::FormatOf(first_line) == format, "the format depends on more than the first line");
}

}  // namespace
}  // namespace emuload::fuzz

/// Every input is decoded as both kinds of records, whatever its head says:
/// the program decodes a whole file whose first 8 KB look like records, so
/// the decoders must stand any bytes after those.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using emuload::image::Format;
  const std::span<const std::uint8_t> input(data, size);
  emuload::fuzz::CheckFormatOf(input);
  for (const Format format : {Format::IntelHex, Format::SRecord}) {
    emuload::fuzz::CheckDecoder(
        input, [&](std::span<std::uint8_t> window) { return emuload::image::DecodeRecords(format, input, window); },
        emuload::fuzz::kRecordRules);
  }
  return 0;
}
