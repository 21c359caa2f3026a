#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace emuload::app {

/// Length of the credits banner.
inline constexpr std::size_t kBannerLength = 105;
using BannerBytes = std::array<std::uint8_t, kBannerLength>;

/// The running-key chain run forwards: stored byte i = character i XOR key
/// i; the next key is (stored byte i + addend) mod 256.
[[nodiscard]] BannerBytes ScrambleBanner(std::span<const std::uint8_t, kBannerLength> plain, std::uint8_t initial_key,
                                         std::uint8_t key_addend);

/// The integrity sum of the stored table: Adler-32 (two sums modulo the
/// prime 65521). The first sum moves with any one changed byte; the second
/// weights each byte by its place, so swapping two different bytes i and j
/// moves it by (j - i)(s_i - s_j), a non-zero product of two numbers below
/// 256 and thus never a multiple of the prime.
[[nodiscard]] std::uint32_t BannerChecksum(std::span<const std::uint8_t> stored);

}  // namespace emuload::app
