#pragma once

#include <string>
#include <string_view>

namespace emuload::port {

/// The keyword that starts a port value, up to its first ':' or '@',
/// lowered: "SIM:Board.bin" gives "sim".
[[nodiscard]] std::string PortKeyword(std::string_view text);

/// Whether `text` is `keyword` alone or `keyword` and a ':' with anything
/// after it, the keyword in any letter case.
[[nodiscard]] bool IsKeywordValue(std::string_view text, std::string_view keyword);

}  // namespace emuload::port
