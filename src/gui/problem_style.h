#pragma once

namespace emuload::gui {

/// How the window marks what cannot be used: a field, a reason.
inline constexpr const char* kProblemStyle = "color: #b01010";

}  // namespace emuload::gui
