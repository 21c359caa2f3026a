#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

namespace emuload::text {

/// The parts in order, each after `prefix`, with `joint` between them and
/// `last_joint` before the last: "a, b or c", "no a and no b".
template <typename Parts>
[[nodiscard]] std::string JoinedList(const Parts& parts, std::string_view joint, std::string_view last_joint,
                                     std::string_view prefix = {}) {
  std::string text;
  const std::size_t count = std::size(parts);
  std::size_t index = 0;
  for (const auto& part : parts) {
    if (index > 0) {
      text += index + 1 == count ? last_joint : joint;
    }
    text += prefix;
    text += part;
    ++index;
  }
  return text;
}

}  // namespace emuload::text
