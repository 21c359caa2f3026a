#include "image/loader.h"

#include <utility>

#include "image/checksums.h"
#include "image/format_table.h"

namespace emuload::image {

Result<LoadedImage, Refusal> LoadImage(ByteSource& source, const LoadSettings& settings) {
  LoadedImage image;
  image.Base = settings.Base;
  image.Fill = settings.Fill;
  image.Memory.fill(settings.Fill);
  FileBytes file(source);
  file.Reach(kImageBytes);
  image.Empty = file.Bytes().empty() && file.Ended();
  image.Kind = settings.Forced.value_or(FormatOf(file.Bytes()));
  Result<Decoded, Refusal> decoded = EntryOf(image.Kind).Decode(file, image.Memory, settings.Base);
  if (!decoded) {
    return decoded.Error();
  }
  image.Ranges = std::move(decoded->Ranges);
  image.Bytes = decoded->DataBytes;
  image.Warnings = std::move(decoded->Warnings);
  image.Crc32 = Crc32(image.Memory);
  image.Sum16 = Sum16(image.Memory);
  return image;
}

Result<LoadedImage, Refusal> LoadImage(ByteSource& source, std::uint32_t base) {
  return LoadImage(source, LoadSettings{base, 0, std::nullopt});
}

Result<LoadedImage, Refusal> LoadImage(std::span<const std::uint8_t> file, std::uint32_t base) {
  SpanSource source(file);
  return LoadImage(source, base);
}

}  // namespace emuload::image
