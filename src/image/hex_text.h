#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace emuload::image {

/// The value of one hexadecimal digit, either case; -1 for anything else.
[[nodiscard]] int HexValue(char ch);

/// Whether `text` is one or more hexadecimal digits and nothing else.
[[nodiscard]] bool IsHexText(std::string_view text);

/// `value` as "0x" and at least `digits` upper-case hexadecimal digits ("0x1FFF", "0x10000").
[[nodiscard]] std::string HexNumber(std::uint64_t value, int digits);

/// An address as the messages show it: "0x" and at least four digits.
[[nodiscard]] std::string AddressText(std::uint64_t address);

}  // namespace emuload::image
