#include "app/info_run.h"

#include "app/end_codes.h"
#include "app/image_file.h"
#include "image/checksums.h"
#include "image/hex_text.h"
#include "image/loader.h"

namespace emuload::app {
namespace {

/// "0xE000-0xE0FF 0xFFFA-0xFFFF", or "none".
std::string RangesText(const image::LoadedImage& loaded) {
  if (loaded.Ranges.empty()) {
    return "none";
  }
  std::string text;
  for (const image::AddressRange& range : loaded.Ranges) {
    if (!text.empty()) {
      text += ' ';
    }
    text += image::AddressText(range.First) + "-" + image::AddressText(range.Last);
  }
  return text;
}

}  // namespace

std::vector<std::string> InfoLines(const image::LoadedImage& loaded, std::uint32_t base) {
  return {std::string("format: ") + image::FormatName(loaded.Kind),
          "base: " + image::AddressText(base),
          "ranges: " + RangesText(loaded),
          "bytes: " + std::to_string(loaded.Bytes),
          "crc32: " + image::Crc32Text(image::Crc32(loaded.Memory)),
          "sum16: " + image::Sum16Text(image::Sum16(loaded.Memory))};
}

int RunInfo(platform::Services& services, const std::string& file, std::uint32_t base) {
  const Status opened = OpenImageFile(services, file);
  if (!opened) {
    services.ReportError(file + ": can't open file: " + opened.Error().Reason);
    return exit_codes::kCannotOpenImage;
  }
  const Result<image::LoadedImage, image::Refusal> loaded = LoadOpenedImage(services, base);
  if (!loaded) {
    services.ReportError(RefusalLine(file, loaded.Error()));
    return exit_codes::kCannotOpenImage;
  }
  ReportWarnings(services, file, *loaded);
  for (const std::string& line : InfoLines(*loaded, base)) {
    services.WriteLine(line);
  }
  return exit_codes::kCompleted;
}

}  // namespace emuload::app
