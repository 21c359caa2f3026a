#pragma once

#include <ctime>

namespace emuload::platform {

/// `when` in the machine's local time, as the system's thread-safe call
/// gives it.
[[nodiscard]] std::tm LocalTimeOf(std::time_t when);

}  // namespace emuload::platform
