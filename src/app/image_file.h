#pragma once

#include <cstdint>
#include <string>

#include "image/loader.h"
#include "base/result.h"
#include "platform/services.h"

namespace emuload::app {

/// Opens the image file `file` for reading; its failure when it cannot be opened.
Status OpenImageFile(platform::Services& services, const std::string& file);

/// Reads and decodes the image file that `OpenImageFile` opened, with `base`
/// the image address that goes to board address 0. A read that fails ends
/// the run through `FatalError`, and a break as a break, as for any read of
/// the image.
Result<image::LoadedImage, image::Refusal> LoadOpenedImage(platform::Services& services, std::uint32_t base);

/// A refusal as compilers report theirs, for editors and build logs:
/// "FILE:LINE: reason", or "FILE: reason" for the file as a whole.
[[nodiscard]] std::string RefusalLine(const std::string& file, const image::Refusal& refusal);

/// Each warning of `loaded` on standard error: "emuload: FILE: warning: ...".
void ReportWarnings(platform::Services& services, const std::string& file, const image::LoadedImage& loaded);

}  // namespace emuload::app
