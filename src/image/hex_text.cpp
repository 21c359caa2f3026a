#include "image/hex_text.h"

#include <algorithm>
#include <cstdio>

namespace emuload::image {
namespace {
constexpr int kDecimalDigits = 10;
constexpr int kAddressDigits = 4;
}  // namespace

int HexValue(char ch) {
  if (ch >= '0' && ch <= '9') {
    return ch - '0';
  }
  if (ch >= 'A' && ch <= 'F') {
    return ch - 'A' + kDecimalDigits;
  }
  if (ch >= 'a' && ch <= 'f') {
    return ch - 'a' + kDecimalDigits;
  }
  return -1;
}

bool IsHexText(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char ch) { return HexValue(ch) >= 0; });
}

std::string HexNumber(std::uint64_t value, int digits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
  return text;
}

std::string AddressText(std::uint64_t address) { return HexNumber(address, kAddressDigits); }

}  // namespace emuload::image
