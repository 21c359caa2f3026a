#include "image/text_lines.h"

#include <algorithm>
#include <array>

namespace emuload::image {
namespace {

constexpr std::array<std::uint8_t, 3> kByteOrderMark = {0xEF, 0xBB, 0xBF};
/// CP/M keeps files in blocks of this many bytes and fills the last with Ctrl-Z.
constexpr std::size_t kCpmBlock = 128;
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kLastPrintable = 0x7E;

bool IsBlank(char ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

std::span<const std::uint8_t> WithoutByteOrderMark(std::span<const std::uint8_t> text) {
  if (text.size() >= kByteOrderMark.size() && std::equal(kByteOrderMark.begin(), kByteOrderMark.end(), text.begin())) {
    return text.subspan(kByteOrderMark.size());
  }
  return text;
}

std::size_t EndOfFileMarks(std::span<const std::uint8_t> text) {
  const auto last_text = std::find_if(text.rbegin(), text.rend(), [](std::uint8_t byte) { return byte != kCtrlZ; });
  const auto marks = static_cast<std::size_t>(last_text - text.rbegin());
  if (marks == 0) {
    return 0;
  }
  return text.size() % kCpmBlock == 0 ? std::min(marks, kCpmBlock) : 1;
}

std::vector<std::string_view> SplitLines(std::span<const std::uint8_t> text) {
  const std::string_view all(reinterpret_cast<const char*>(text.data()), text.size());
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.push_back(all.substr(start));
      break;
    }
    lines.push_back(all.substr(start, end - start));
    start = end + (all.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return lines;
}

std::string_view WithoutTrailingBlanks(std::string_view line) {
  while (!line.empty() && IsBlank(line.back())) {
    line.remove_suffix(1);
  }
  return line;
}

std::string_view WithoutLeadingBlanks(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) {
    line.remove_prefix(1);
  }
  return line;
}

bool IsLineText(unsigned char byte) { return (byte >= kFirstPrintable && byte <= kLastPrintable) || byte == '\t'; }

bool IsAllText(std::span<const std::uint8_t> text) {
  const std::span<const std::uint8_t> body = WithoutByteOrderMark(text);
  return std::all_of(body.begin(), body.end(), [](std::uint8_t byte) {
    return IsLineText(byte) || byte == '\r' || byte == '\n' || byte == kCtrlZ;
  });
}

}  // namespace emuload::image
