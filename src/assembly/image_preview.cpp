#include "assembly/image_preview.h"

#include <algorithm>
#include <filesystem>

#include "app/command_line.h"
#include "app/image_file.h"
#include "app/info_run.h"
#include "image/hex_text.h"
#include "image/loader.h"
#include "platform/posix_block_files.h"

namespace emuload::assembly {
namespace {

/// The board addresses that `loaded`'s image addresses land at.
std::vector<std::pair<unsigned, unsigned>> BoardRanges(const image::LoadedImage& loaded) {
  std::vector<std::pair<unsigned, unsigned>> filled;
  const std::uint64_t base = loaded.Base;
  const std::uint64_t top = base + image::kImageBytes - 1;
  for (const image::AddressRange& range : loaded.Ranges) {
    const std::uint64_t first = std::max<std::uint64_t>(range.First, base);
    const std::uint64_t last = std::min<std::uint64_t>(range.Last, top);
    if (first <= last) {
      filled.emplace_back(static_cast<unsigned>(first - base), static_cast<unsigned>(last - base));
    }
  }
  return filled;
}

/// Whether `path` is a stream (standard input, a pipe, a device): a read
/// for the panel would take the bytes that the run must program.
bool IsStream(const std::string& path) {
  if (app::IsStandardInput(path)) {
    return true;
  }
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

}  // namespace

ImagePreview PreviewImage(const std::string& path, std::uint32_t base, std::uint8_t fill, const std::string& format) {
  ImagePreview preview;
  preview.Path = path;
  preview.Base = base;
  preview.Fill = fill;
  preview.Format = format;
  if (IsStream(path)) {
    preview.Figures = {"a stream: what it holds is told when it is programmed"};
    return preview;
  }
  platform::PosixBlockFiles files;
  const app::ImageOutcome loaded =
      app::LoadImageFile(files, path, image::LoadSettings{base, fill, image::FormatForWord(format)});
  if (!loaded) {
    const image::Refusal& refusal = loaded.Error();
    preview.Refusal = refusal.Why == image::RefusalKind::CannotOpen ? "can't open file: " + refusal.Reason
                                                                    : image::RefusalText(refusal);
    preview.SuggestedBase = refusal.SuggestedBase;
    if (preview.SuggestedBase) {
      preview.SuggestedBaseText = image::AddressText(*preview.SuggestedBase);
    }
    return preview;
  }
  preview.Figures = app::InfoLines(*loaded);
  for (const std::string& warning : loaded->Warnings) {
    preview.Figures.push_back("warning: " + warning);
  }
  preview.Filled = BoardRanges(*loaded);
  return preview;
}

}  // namespace emuload::assembly
