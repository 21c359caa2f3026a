#pragma once

#include <cstdint>
#include <span>

namespace emuload::app {

/// Whether `file`, an image file as a watch found it, is still being
/// written: it is empty, or it is a file of records (as `image::FormatOf`
/// tells from the head that a run reads) with no end record yet. Such a
/// file is a build half done, neither an image to program nor one to refuse.
[[nodiscard]] bool LooksUnfinished(std::span<const std::uint8_t> file);

}  // namespace emuload::app
