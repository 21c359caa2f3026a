#pragma once

#include <cstdint>
#include <string>

#include "assembly/session_model.h"

namespace emuload::assembly {

/// Reads and decodes the image file at `path` with `base` and `fill`
/// through the same loader as a programming run, and gives what the
/// window's panel shows of it; a stream (a pipe) is left for the run to
/// read. Blocks for as long as the read takes: the window calls it on a
/// worker thread of its session.
/// `format` is the -format= word to read it as; empty: by its content.
[[nodiscard]] ImagePreview PreviewImage(const std::string& path, std::uint32_t base, std::uint8_t fill = 0,
                                        const std::string& format = {});

}  // namespace emuload::assembly
