#include "app/unfinished_image.h"

#include <algorithm>
#include <string_view>

#include "image/records.h"
#include "image/text_lines.h"
#include "link/protocol.h"

namespace emuload::app {
namespace {

/// An Intel HEX record's type field: after ':', the count and the address.
constexpr std::size_t kIntelTypeAt = 7;
constexpr std::string_view kIntelEndType = "01";

bool IsIntelEnd(std::string_view line) {
  return line.starts_with(':') && line.substr(std::min(kIntelTypeAt, line.size())).starts_with(kIntelEndType);
}

/// S7, S8 and S9 end a file of S-records.
bool IsSRecordEnd(std::string_view line) {
  return line.size() >= 2 && line[0] == 'S' && line[1] >= '7' && line[1] <= '9';
}

/// S5 and S6 count the records; as the last record, they end the file too.
bool IsSRecordCount(std::string_view line) { return line.starts_with("S5") || line.starts_with("S6"); }

}  // namespace

bool LooksUnfinished(std::span<const std::uint8_t> file) {
  if (file.empty()) {
    return true;
  }
  const image::Format format = image::FormatOf(file.first(std::min(file.size(), link::kMemorySize)));
  if (format != image::Format::IntelHex && format != image::Format::SRecord) {
    return false;
  }
  // Lines as the decoder takes them: LF, CR LF or a lone CR, blanks around.
  std::string_view last;
  for (const std::string_view raw : image::SplitLines(file)) {
    const std::string_view line = image::WithoutTrailingBlanks(image::WithoutLeadingBlanks(raw));
    if (line.empty()) {
      continue;
    }
    if (format == image::Format::IntelHex ? IsIntelEnd(line) : IsSRecordEnd(line)) {
      return false;
    }
    last = line;
  }
  return !(format == image::Format::SRecord && IsSRecordCount(last));
}

}  // namespace emuload::app
