#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace emuload::image {

/// The CRC-32 of `bytes` as zlib, gzip, zip and Ethernet (IEEE 802.3) compute it.
[[nodiscard]] std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

/// The sum of `bytes`, modulo 65536: the checksum that EPROM programmers show.
[[nodiscard]] std::uint16_t Sum16(std::span<const std::uint8_t> bytes);

/// A CRC-32 as eight upper-case hexadecimal digits ("CBF43926").
[[nodiscard]] std::string Crc32Text(std::uint32_t crc);

/// A 16-bit sum as four upper-case hexadecimal digits ("0ABC").
[[nodiscard]] std::string Sum16Text(std::uint16_t sum);

}  // namespace emuload::image
