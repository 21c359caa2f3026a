#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "base/result.h"
#include "image/format_table.h"
#include "image/loader.h"

namespace emuload::fuzz {

/// What loading a file gives: the image for the board, or the refusal.
using Loading = Result<image::LoadedImage, image::Refusal>;

/// Loads a file held in memory with window base `base`, as the program does.
using Loader = std::function<Loading(std::span<const std::uint8_t> file, std::uint32_t base)>;

/// The program's own loader, `image::LoadImage`.
Loading LoadAsTheProgramDoes(std::span<const std::uint8_t> file, std::uint32_t base);

/// Loads `file` with window base `base` and stops the process (`Require`)
/// unless, by the formats of `formats` (those `load` loads by): loading
/// twice gives the same; the format is the one its head tells
/// (`FormatOf`); a file of the fallback (raw) is never refused but for a
/// base its file ends before; a refusal follows the rules of its format
/// (`CheckRecordRefusal` for a format of lines, `CheckElfRefusal`; a file
/// that is no image is refused whatever the base), and a base it suggests
/// loads the file, whoever suggests it; an accepted file's ranges lie
/// inside the window base to base + 8191, apart and in order, and count
/// its bytes, the memory holds zeros wherever they give nothing, a raw
/// file's memory is its bytes from offset `base` on, and a file of any
/// other format gives some bytes, no warning, and the same bytes at the
/// same image addresses when loaded with its lowest address as the base.
void CheckLoad(std::span<const std::uint8_t> file, std::uint32_t base, const Loader& load = LoadAsTheProgramDoes,
               std::span<const image::FormatEntry> formats = image::FormatTable());

}  // namespace emuload::fuzz
