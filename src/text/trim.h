#pragma once

#include <string_view>

namespace emuload::text {

/// `text` without the spaces and tabs around it.
[[nodiscard]] std::string_view TrimBlanks(std::string_view text);

}  // namespace emuload::text
