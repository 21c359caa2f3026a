#pragma once

#include <cstddef>
#include <string>

namespace emuload::platform {

/// Whether `c` separates names in a Windows path: either slash.
[[nodiscard]] inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

/// The length of the part of `path` that names a drive or a share and not a
/// folder in it: "C:" (2), "\\server\share" (to the share's end), or none (0).
[[nodiscard]] std::size_t RootNameLength(const std::string& path);

}  // namespace emuload::platform
