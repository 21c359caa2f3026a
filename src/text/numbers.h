#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace emuload::text {

/// How the digits of a number are read.
enum class Radix {
  Decimal,       ///< decimal digits only
  Hex,           ///< hexadecimal digits only, either case
  HexAfter0x,    ///< hexadecimal after "0x" or "0X", decimal otherwise (-base=)
  HexOptional0x  ///< hexadecimal, with or without "0x" before it (a port's base address)
};

/// Whether `formatted` carries the "0x" of a C hexadecimal literal.
enum class HexPrefix { With0x, Bare };

/// The value of one hexadecimal digit, either case; -1 for anything else.
[[nodiscard]] int HexDigitValue(char ch);

/// Whether `text` is one or more hexadecimal digits and nothing else.
[[nodiscard]] bool IsHexDigits(std::string_view text);

/// Reads all of `text` as an unsigned number by `radix`, from 0 to
/// `highest`. Nothing for an empty text, a sign, a blank, any character
/// that is not a digit of the radix, or a value above `highest`.
[[nodiscard]] std::optional<std::uint64_t> ParseUnsigned(
    std::string_view text, Radix radix, std::uint64_t highest = std::numeric_limits<std::uint64_t>::max());

/// `value` in upper-case hexadecimal, at least `digits` digits, after "0x"
/// unless `prefix` is `Bare`: "0x1FFF", "0x10000", "CBF43926".
[[nodiscard]] std::string HexText(std::uint64_t value, int digits = 1, HexPrefix prefix = HexPrefix::With0x);

}  // namespace emuload::text
