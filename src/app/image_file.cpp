#include "app/image_file.h"

#include "app/end_codes.h"

namespace emuload::app {
namespace {

/// The image file, read on through the platform.
class OpenedImageFile final : public image::ByteSource {
 public:
  explicit OpenedImageFile(platform::Services& services) : services_(services) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    return services_.ReadMore(buffer, fault_sites::kImageRead);
  }

 private:
  platform::Services& services_;
};

}  // namespace

Status OpenImageFile(platform::Services& services, const std::string& file) {
  // A read of nothing opens the file; the loader reads it.
  const Result<std::size_t> opened = services.ReadFile(file, {}, fault_sites::kImageRead);
  if (!opened) {
    return opened.Error();
  }
  return {};
}

Result<image::LoadedImage, image::Refusal> LoadOpenedImage(platform::Services& services, std::uint32_t base) {
  OpenedImageFile source(services);
  return image::LoadImage(source, base);
}

std::string RefusalLine(const std::string& file, const image::Refusal& refusal) {
  const std::string where = refusal.Line == 0 ? file : file + ":" + std::to_string(refusal.Line);
  return where + ": " + image::ExplainedReason(refusal);
}

void ReportWarnings(platform::Services& services, const std::string& file, const image::LoadedImage& loaded) {
  for (const std::string& warning : loaded.Warnings) {
    std::string line = file;
    line += ": warning: ";
    line += warning;
    services.ReportError(line);
  }
}

}  // namespace emuload::app
