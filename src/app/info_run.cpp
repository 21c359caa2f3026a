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

/// "0xE000 (board address 0x0000, inside the window 0xE000-0xFFFF)": the
/// start address that the file gives, and whether the board holds it.
std::string StartText(std::uint64_t start, std::uint32_t base) {
  const std::uint64_t last = std::uint64_t{base} + image::kImageBytes - 1;
  const std::string window = image::AddressText(base) + "-" + image::AddressText(last);
  std::string text = image::AddressText(start);
  if (start >= base && start <= last) {
    return text + " (board address " + image::AddressText(start - base) + ", inside the window " + window + ")";
  }
  return text + " (outside the window " + window + ": the board does not hold it)";
}

}  // namespace

std::vector<std::string> InfoLines(const image::LoadedImage& loaded) {
  std::vector<std::string> lines = {std::string("format: ") + image::FormatName(loaded.Kind),
                                    "base: " + image::AddressText(loaded.Base), "ranges: " + RangesText(loaded)};
  if (loaded.Start) {
    lines.push_back("start: " + StartText(*loaded.Start, loaded.Base));
  }
  lines.insert(lines.end(), {"bytes: " + std::to_string(loaded.Bytes), "crc32: " + image::Crc32Text(loaded.Crc32),
                             "sum16: " + image::Sum16Text(loaded.Sum16)});
  return lines;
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
