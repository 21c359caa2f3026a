#pragma once

#include <array>
#include <cstdint>

#include "text/short_string.h"

namespace emuload::text {

/// Digit characters; `ByteToBin` reads entries 0 and 1 only.
inline constexpr std::array<char, 16> HexDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                   '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

/// First code of the upper half that `UpCaseChar` maps through its table.
inline constexpr std::uint8_t kUpCaseTableFirst = 0x81;
/// First code of the upper half that `LoCaseChar` maps through its table.
inline constexpr std::uint8_t kLoCaseTableFirst = 0x80;

/// Entry k is the code page 437 capital of character 0x81 + k.
extern const std::array<std::uint8_t, 39> UpCaseTable;
/// Entry k is the code page 437 small letter of character 0x80 + k.
extern const std::array<std::uint8_t, 38> LoCaseTable;

/// A per-character mapping handed to `MapStr`.
using CharMapping = std::uint8_t (*)(std::uint8_t);

/// Code page 437 lower case of one character; codes without a small form pass unchanged.
[[nodiscard]] std::uint8_t LoCaseChar(std::uint8_t ch);
/// Code page 437 upper case of one character; small letters without a capital
/// lose their accent, the ordinal indicators become A and O.
[[nodiscard]] std::uint8_t UpCaseChar(std::uint8_t ch);

/// A new text of the same length, each character passed once through `mapping`.
[[nodiscard]] ShortString MapStr(const ShortString& source, CharMapping mapping);
[[nodiscard]] ShortString LowerStr(const ShortString& source);
[[nodiscard]] ShortString UpperStr(const ShortString& source);

/// Eight characters 0 and 1, most significant bit first.
[[nodiscard]] ShortString ByteToBin(std::uint8_t value);

}  // namespace emuload::text
