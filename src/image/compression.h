#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace emuload::image {

/// The compressor whose magic bytes begin `head` ("gzip", "xz", "bzip2",
/// "zip", "zstd"), or nothing: a compressed file is no image, though it may
/// be programmed as raw bytes.
[[nodiscard]] std::optional<std::string_view> CompressionOf(std::span<const std::uint8_t> head);

}  // namespace emuload::image
