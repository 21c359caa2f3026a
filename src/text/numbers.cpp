/*
 * Reads and writes unsigned numbers as text, without regard to locale. Parsing settles the base
 * from the radix and the optional mark, then takes the digits one by one and gives nothing at the
 * first that is wrong or would pass the limit.
 */
#include "text/numbers.h"

#include <algorithm>

#include "text/text_utils.h"

namespace emuload::text {
namespace {

constexpr std::string_view kHexMark = "0x";
constexpr std::uint64_t kDecimalBase = 10;
constexpr std::uint64_t kHexBase = 16;
constexpr unsigned kBitsPerHexDigit = 4;
constexpr std::uint64_t kLowDigitMask = 0xF;

/// Whether `text` begins with "0x" or "0X" and has something after it.
bool HasHexMark(std::string_view text) {
  // A bare "0x" does not count as marked, so its "x" is later refused as a digit in either base.
  return text.size() > kHexMark.size() && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

int DigitValue(char ch, std::uint64_t base) {
  const int value = HexDigitValue(ch);
  return value >= 0 && static_cast<std::uint64_t>(value) < base ? value : -1;
}

}  // namespace

int HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') {
    return ch - '0';
  }
  if (ch >= 'A' && ch <= 'F') {
    return ch - 'A' + static_cast<int>(kDecimalBase);
  }
  if (ch >= 'a' && ch <= 'f') {
    return ch - 'a' + static_cast<int>(kDecimalBase);
  }
  return -1;
}

bool IsHexDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) { return HexDigitValue(ch) >= 0; });
}

std::optional<std::uint64_t> ParseUnsigned(std::string_view text, Radix radix, std::uint64_t highest) {
  std::uint64_t base = kDecimalBase;
  switch (radix) {
    case Radix::Decimal:
      break;
    case Radix::Hex:
      base = kHexBase;
      break;
    case Radix::HexAfter0x:
    case Radix::HexOptional0x:
      if (HasHexMark(text)) {
        text.remove_prefix(kHexMark.size());
        base = kHexBase;
      } else if (radix == Radix::HexOptional0x) {
        base = kHexBase;
      }
      break;
  }
  if (text.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char ch : text) {
    const int digit = DigitValue(ch, base);
    // The limit is checked before multiplying, so nothing can wrap; testing the digit first keeps
    // the subtraction from going below zero. With `highest` 255 and 25 read so far, a 5 passes
    // (250 / 10 is 25), but a 6 does not (249 / 10 is 24).
    if (digit < 0 || static_cast<std::uint64_t>(digit) > highest ||
        value > (highest - static_cast<std::uint64_t>(digit)) / base) {
      return std::nullopt;
    }
    value = value * base + static_cast<std::uint64_t>(digit);
  }
  return value;
}

std::string HexText(std::uint64_t value, int digits, HexPrefix prefix) {
  std::string reversed;
  // Digits come out lowest first and are turned round at the end, the padding with them: 0x1F at
  // four digits is built as "F100" and returned as "0x001F". The loop runs at least once, so zero
  // gives "0".
  do {
    reversed += HexDigits[value & kLowDigitMask];
    value >>= kBitsPerHexDigit;
  } while (value != 0);
  while (static_cast<int>(reversed.size()) < digits) {
    reversed += '0';
  }
  std::string text = prefix == HexPrefix::With0x ? std::string(kHexMark) : std::string();
  text.append(reversed.rbegin(), reversed.rend());
  return text;
}

}  // namespace emuload::text
