#pragma once

#include <string>
#include <vector>

#include "image/loader.h"
#include "platform/services.h"

namespace emuload::app {

/// `-info`: decodes the image file `file` as a programming run with `settings`
/// would, without touching any port, and prints what it holds, one field a
/// line:
///   format: Intel HEX
///   base: 0xE000
///   ranges: 0xE000-0xE0FF 0xFFFA-0xFFFF   (image addresses; "none" for none)
///   bytes: 262
///   crc32: 1A2B3C4D                       (of the 8192 bytes as programmed)
///   sum16: 0ABC                           (their sum, modulo 65536)
/// Warnings go to standard error as in a programming run. Gives exit code
/// 0, or 2 with the reason on standard error when the file cannot be opened
/// or used. A failed read or a break ends through `platform::ProgramEnd`
/// as in any run.
int RunInfo(platform::Services& services, const std::string& file, const image::LoadSettings& settings);

/// The lines of `-info` for a loaded image, for whoever shows them (the
/// command line, the window).
[[nodiscard]] std::vector<std::string> InfoLines(const image::LoadedImage& loaded);

}  // namespace emuload::app
