#pragma once

#include <cstdint>
#include <span>

namespace emuload::testing {

/// CRC-32 (IEEE 802.3, as zlib computes it) bit by bit: a reference apart
/// from the program's own.
inline std::uint32_t ReferenceCrc32(std::span<const std::uint8_t> bytes) {
  constexpr std::uint32_t kReflectedPolynomial = 0xEDB88320U;
  std::uint32_t crc = 0xFFFFFFFFU;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc & 1U) != 0 ? (crc >> 1) ^ kReflectedPolynomial : crc >> 1;
    }
  }
  return ~crc;
}

}  // namespace emuload::testing
