#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace emuload::image {

/// The end-of-file mark that DOS-era tools write last (Ctrl-Z).
inline constexpr std::uint8_t kCtrlZ = 0x1A;

/// `text` without the UTF-8 byte-order mark that some editors write first.
[[nodiscard]] std::span<const std::uint8_t> WithoutByteOrderMark(std::span<const std::uint8_t> text);

/// How many Ctrl-Z (0x1A) bytes at the end of `text` mark its end rather
/// than belong to it: the one that DOS-era tools write last, or CP/M's
/// padding of the last 128-byte block (a file whose size is a multiple of
/// 128 that ends in at most 128 of them).
[[nodiscard]] std::size_t EndOfFileMarks(std::span<const std::uint8_t> text);

/// The lines of `text` without their line ends; a line ends at LF, CR LF or
/// a lone CR. A line end at the very end starts no further line.
[[nodiscard]] std::vector<std::string_view> SplitLines(std::span<const std::uint8_t> text);

/// `line` without its trailing spaces and tabs.
[[nodiscard]] std::string_view WithoutTrailingBlanks(std::string_view line);
/// `line` without its leading spaces and tabs.
[[nodiscard]] std::string_view WithoutLeadingBlanks(std::string_view line);

/// Whether `byte` may stand in a line of a record file: printable ASCII or a tab.
[[nodiscard]] bool IsLineText(unsigned char byte);

/// Whether `text` (after a UTF-8 byte-order mark) is all lines of text: line
/// text, line ends and Ctrl-Z.
[[nodiscard]] bool IsAllText(std::span<const std::uint8_t> text);

}  // namespace emuload::image
