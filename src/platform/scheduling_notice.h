#pragma once

#include <string_view>

namespace emuload::platform {

/// What is said on standard error, once, before a slow pass that runs
/// without the raised scheduling that this system gives a pass, with what
/// the user of this system does about it (scheduling_notice.cpp, and
/// windows/windows_scheduling_notice.cpp).
[[nodiscard]] std::string_view SchedulingRefusedNotice();

}  // namespace emuload::platform
