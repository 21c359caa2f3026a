#pragma once

// A made-up image format and a table of formats that holds it: the
// program's formats with its line before the fallback, as a new format's
// table line would stand. Its tests show what a table line alone gives.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/format_table.h"
#include "image/record_decoding.h"
#include "image/record_lines.h"

namespace emuload::testing {

/// The made-up format: "@ADDR=BYTES" lines, an address of up to eight hex
/// digits and the hex bytes from there on, with no checksum and no end record.
inline constexpr image::Format kAtDump{"at-dump"};

inline bool BeginsAsAtDump(std::string_view line, bool /*all_text*/) { return line.size() >= 2 && line.front() == '@'; }

inline bool LooksLikeAtDump(std::string_view line) {
  return line.size() >= 3 && line.front() == '@' && line.find('=') != std::string_view::npos;
}

inline Result<image::Record, image::LineProblem> ReadAtDump(std::string_view line) {
  constexpr std::size_t kMostAddressDigits = 8;
  const std::size_t equals = line.find('=');
  if (line.front() != '@' || equals == std::string_view::npos || equals < 2 || equals - 1 > kMostAddressDigits) {
    return image::NotARecord("not an at-dump line (@ADDR=BYTES)");
  }
  std::string address_digits(line.substr(1, equals - 1));
  if (address_digits.size() % 2 != 0) {
    address_digits.insert(0, "0");
  }
  const Result<std::vector<std::uint8_t>, std::string> address = image::HexBytes(address_digits);
  const Result<std::vector<std::uint8_t>, std::string> data = image::HexBytes(line.substr(equals + 1));
  if (!address || !data) {
    return image::NotARecord(!address ? address.Error() : data.Error());
  }
  return image::Record{0, image::BigEndian(*address, 0, address->size()), *data};
}

inline std::optional<image::Refusal> AtDumpMeaning(const image::Record& record, std::size_t line,
                                                   image::RecordDecoding& decoding, image::RecordState& /*state*/) {
  for (std::size_t i = 0; i < record.Data.size(); ++i) {
    if (auto refused = decoding.Put(line, std::uint64_t{record.Address} + i, record.Data[i])) {
      return refused;
    }
  }
  return std::nullopt;
}

inline const image::RecordDialect kAtDumpDialect = {
    kAtDump, BeginsAsAtDump, LooksLikeAtDump, ReadAtDump, AtDumpMeaning, nullptr, nullptr, "", ""};

/// The program's formats with the made-up one before the fallback, as its table line would stand.
inline std::vector<image::FormatEntry> TableWith(const image::FormatEntry& made_up) {
  std::vector<image::FormatEntry> table(image::FormatTable().begin(), image::FormatTable().end());
  table.insert(table.end() - 1, made_up);
  return table;
}

inline const image::FormatEntry kAtDumpEntry = {
    kAtDump, "atdump", "*.atd", "at-dumps", nullptr, &kAtDumpDialect, image::LinesDecoder<kAtDumpDialect>, true, false};

}  // namespace emuload::testing
