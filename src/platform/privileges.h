#pragma once

#include <optional>
#include <string>

namespace emuload::platform {

/// When the program runs setuid or setgid, gives up the borrowed rights for
/// good (real, effective and saved ids), so files are then opened with the
/// user's own rights. Gives an error text when that fails.
[[nodiscard]] std::optional<std::string> DropPrivileges();

}  // namespace emuload::platform
