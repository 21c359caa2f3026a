#pragma once

#include <span>
#include <string>

#include "base/result.h"
#include "image/format_table.h"
#include "image/loader.h"
#include "platform/block_files.h"
#include "platform/services.h"

namespace emuload::app {

/// An image file as one read of it gave it: the loaded image, or why there
/// is none (a file that cannot be opened or read is refused too, with its
/// kind and the system's reason).
using ImageOutcome = Result<image::LoadedImage, image::Refusal>;

/// Opens the image file `file`, reads it once and decodes it with
/// `settings`: what a run programs, and what its watch and the window show.
/// Through the services, as a run reads: a break pending after the open or
/// any read ends the program as a break.
[[nodiscard]] ImageOutcome LoadImageFile(platform::Services& services, const std::string& file,
                                         const image::LoadSettings& settings);

/// The same from `files` alone, on any thread (the window's worker): a
/// signal that breaks into a read only retries it.
[[nodiscard]] ImageOutcome LoadImageFile(platform::BlockFiles& files, const std::string& file,
                                         const image::LoadSettings& settings);

/// The file names of every image format, for a file dialog's filter, from
/// a table of formats (the program's own unless told): "*.hex *.ihx ...".
[[nodiscard]] std::string ImageFilePatterns(std::span<const image::FormatEntry> formats = image::FormatTable());

/// A refusal as compilers report theirs, for editors and build logs:
/// "FILE:LINE: reason", or "FILE: reason" for the file as a whole.
[[nodiscard]] std::string RefusalLine(const std::string& file, const image::Refusal& refusal);

/// Each warning of `loaded` on standard error: "emuload: FILE: warning: ...".
void ReportWarnings(platform::Services& services, const std::string& file, const image::LoadedImage& loaded);

}  // namespace emuload::app
