#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace emuload::text {

/// `words` (separated by single spaces) after `lead`, broken at spaces
/// into lines of at most `width` columns, each further line indented by
/// `indent` spaces, every line ended by a newline. A word longer than a
/// line stands alone on its line.
[[nodiscard]] std::string Wrapped(std::string_view lead, std::string_view words, std::size_t indent, std::size_t width);

}  // namespace emuload::text
