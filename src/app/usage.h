#pragma once

#include <span>
#include <string>

#include "image/format_table.h"

namespace emuload::app {

/// What the usage text tells of the port values, which the port devices give.
struct PortUsage {
  /// The lines of the values, each with its newline.
  std::string Lines;
  /// The port of an empty value.
  std::string Default;
};

/// The usage text of "--help": every word and option, and EMULOAD_PORT;
/// the formats of IMAGE and the words of -format= from a table of formats
/// (the program's own unless told), wrapped by `kUsageWidth`.
[[nodiscard]] std::string UsageText(const PortUsage& ports,
                                    std::span<const image::FormatEntry> formats = image::FormatTable());

/// How the usage text names the files of the formats that a word forces,
/// the fallback first: "raw bytes, Intel HEX, S-records or an ELF executable".
[[nodiscard]] std::string FormatFiles(std::span<const image::FormatEntry> formats = image::FormatTable());

/// The columns that the usage text's lines fill at most, as its
/// hand-wrapped lines do: an 80-column terminal shows each whole.
inline constexpr std::size_t kUsageWidth = 75;

/// The bash completion's template `script` with the words of -format=,
/// from a table of formats, put in for each "@FORMAT_WORDS@".
[[nodiscard]] std::string WithFormatWords(std::string script,
                                          std::span<const image::FormatEntry> formats = image::FormatTable());

/// The text of "--version": the name and version, and the license.
[[nodiscard]] std::string VersionText();

}  // namespace emuload::app
