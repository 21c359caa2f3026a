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

std::vector<std::string> InfoLines(const image::LoadedImage& loaded) {
  return {std::string("format: ") + image::FormatName(loaded.Kind),
          "base: " + image::AddressText(loaded.Base),
          "ranges: " + RangesText(loaded),
          "bytes: " + std::to_string(loaded.Bytes),
          "crc32: " + image::Crc32Text(loaded.Crc32),
          "sum16: " + image::Sum16Text(loaded.Sum16)};
}

int RunInfo(platform::Services& services, const std::string& file, const image::LoadSettings& settings) {
  const ImageOutcome loaded = LoadImageFile(services, file, settings);
  if (!loaded) {
    const image::Refusal& refusal = loaded.Error();
    switch (refusal.Why) {
      case image::RefusalKind::CannotOpen:
        services.ReportError(file + ": can't open file: " + refusal.Reason);
        return exit_codes::kCannotOpenImage;
      case image::RefusalKind::ReadFailed:
        services.FatalError(static_cast<unsigned>(refusal.ErrorNumber), fault_sites::kImageRead);
      case image::RefusalKind::BadSetting:
        services.ReportError(refusal.Reason);
        return exit_codes::kPortUnavailable;
      case image::RefusalKind::Unusable:
      case image::RefusalKind::Unfinished:
        break;
    }
    services.ReportError(RefusalLine(file, refusal));
    return exit_codes::kCannotOpenImage;
  }
  ReportWarnings(services, file, *loaded);
  for (const std::string& line : InfoLines(*loaded)) {
    services.WriteLine(line);
  }
  return exit_codes::kCompleted;
}

}  // namespace emuload::app
