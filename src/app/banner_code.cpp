#include "app/banner_code.h"

namespace emuload::app {
namespace {
constexpr std::uint32_t kAdlerPrime = 65521;
constexpr unsigned kHighSumShift = 16;
}  // namespace

BannerBytes ScrambleBanner(std::span<const std::uint8_t, kBannerLength> plain, std::uint8_t initial_key,
                           std::uint8_t key_addend) {
  BannerBytes stored{};
  std::uint8_t key = initial_key;
  for (std::size_t i = 0; i < kBannerLength; ++i) {
    stored[i] = static_cast<std::uint8_t>(plain[i] ^ key);
    key = static_cast<std::uint8_t>(stored[i] + key_addend);
  }
  return stored;
}

std::uint32_t BannerChecksum(std::span<const std::uint8_t> stored) {
  std::uint32_t low = 1;
  std::uint32_t high = 0;
  for (const std::uint8_t byte : stored) {
    low = (low + byte) % kAdlerPrime;
    high = (high + low) % kAdlerPrime;
  }
  return (high << kHighSumShift) | low;
}

}  // namespace emuload::app
