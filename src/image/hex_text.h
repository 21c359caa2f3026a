#pragma once

#include <cstdint>
#include <string>

namespace emuload::image {

/// An address as the messages show it: "0x" and at least four digits.
[[nodiscard]] std::string AddressText(std::uint64_t address);

}  // namespace emuload::image
