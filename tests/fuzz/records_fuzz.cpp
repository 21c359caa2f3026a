// Fuzz target: a file of Intel HEX or S-records, as the program reads it.
// The input's first four bytes are the window base (`based_input.h`), the
// rest is the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "based_input.h"
#include "decoder_checks.h"
#include "image/foreign_files.h"
#include "image/format.h"
#include "image/records.h"
#include "load_checks.h"
#include "refusal_checks.h"
#include "require.h"

namespace emuload::fuzz {
namespace {

using image::Format;

/// How much of a file's head tells its format, as the program reads it.
constexpr std::size_t kHeadBytes = 8192;
constexpr std::string_view kElfMagic =
    "\x7F"
    "ELF";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsFileText(char ch) {
  constexpr char kFirstPrintable = 0x20;
  constexpr char kLastPrintable = 0x7E;
  constexpr char kCtrlZ = 0x1A;
  return (ch >= kFirstPrintable && ch <= kLastPrintable) || ch == '\t' || ch == '\r' || ch == '\n' || ch == kCtrlZ;
}

/// The record format that a line begins as, blanks passed over: ':' for
/// Intel HEX, 'S' and a digit for S-records; raw for any other line.
Format BeginsAs(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  if (line.starts_with(':')) {
    return Format::IntelHex;
  }
  if (line.size() >= 2 && line[0] == 'S' && line[1] >= '0' && line[1] <= '9') {
    return Format::SRecord;
  }
  return Format::Raw;
}

/// The format follows the head alone: ELF and o65 exactly with their magic
/// bytes, UTF-16 records with their byte-order mark and first record;
/// records only when some line begins as a record of that format; and a
/// head all of text whose first line that is not blank begins as a record
/// is a file of those records.
void CheckFormatOf(std::span<const std::uint8_t> file) {
  const std::span<const std::uint8_t> head = file.first(std::min(file.size(), kHeadBytes));
  const Format format = image::FormatOf(head);
  std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  Require((format == Format::Elf) == text.starts_with(kElfMagic), "ELF is not told by its magic bytes alone");
  Require((format == Format::O65) == image::IsO65(head), "an o65 object is not told by its magic bytes alone");
  Require((format == Format::Utf16Text) == image::IsUtf16Records(head),
          "records saved as UTF-16 are not told by their byte-order mark and first record");
  if (format == Format::Elf || format == Format::O65 || format == Format::Utf16Text) {
    return;
  }
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  bool format_begins_a_line = false;
  Format first_line = Format::Raw;
  bool first_found = false;
  for (std::size_t at = 0; at <= text.size();) {
    const std::size_t end = std::min(text.find_first_of("\r\n", at), text.size());
    const std::string_view line = text.substr(at, end - at);
    const Format begins = BeginsAs(line);
    format_begins_a_line = format_begins_a_line || begins == format;
    if (!first_found && line.find_first_not_of(" \t") != std::string_view::npos) {
      first_found = true;
      first_line = begins;
    }
    at = end + 1;
  }
  Require(format == Format::Raw || format_begins_a_line, "a head is taken for records that no line of begins as one");
  if (std::all_of(text.begin(), text.end(), IsFileText) && first_line != Format::Raw) {
    Require(format == first_line, "a text whose first line begins as a record is not taken for those records");
  }
}

}  // namespace
}  // namespace emuload::fuzz

/// Every file is decoded as both kinds of records, whatever its head says
/// (the decoders must stand any bytes after a head that looks like
/// records), and loaded as the program loads it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using emuload::image::Format;
  namespace fuzz = emuload::fuzz;
  const fuzz::BasedInput input = fuzz::SplitBase({data, size});
  fuzz::CheckFormatOf(input.File);
  for (const Format format : {Format::IntelHex, Format::SRecord}) {
    fuzz::CheckDecoder(
        [&](std::span<std::uint8_t> window) {
          return emuload::image::DecodeRecords(format, input.File, window, input.Base);
        },
        input.Base,
        [&](const emuload::image::Refusal& refusal) {
          fuzz::Require(refusal.Kind == format, "a refusal names another format than the one decoded");
          fuzz::CheckRecordRefusal(refusal, input.File, input.Base);
        });
  }
  fuzz::CheckLoad(input.File, input.Base);
  return 0;
}
