#pragma once

#include <string>

namespace emuload::platform {

/// The directory part of `path`: "." for a bare name, "/" for a file in the root.
[[nodiscard]] std::string DirectoryOf(const std::string& path);
/// The last component of `path`.
[[nodiscard]] std::string NameOf(const std::string& path);

}  // namespace emuload::platform
