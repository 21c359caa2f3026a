#include "image/loader.h"

#include <utility>

#include "image/compression.h"
#include "image/elf_image.h"
#include "image/raw_image.h"
#include "image/records.h"

namespace emuload::image {
namespace {

/// The largest file of records read: far more than any 8 KB image needs
/// (one-byte records of the whole memory take some 125 KB).
constexpr std::size_t kMaxRecordFile = std::size_t{1} << 20;

/// The image that decoding into `image`'s memory made, with its ranges.
Result<LoadedImage, Refusal> Loaded(LoadedImage& image, const Result<Decoded, Refusal>& decoded) {
  if (!decoded) {
    return decoded.Error();
  }
  image.Ranges = decoded->Ranges;
  image.Bytes = decoded->DataBytes;
  return std::move(image);
}

}  // namespace

Result<LoadedImage, Refusal> LoadImage(ByteSource& source, std::uint32_t base) {
  LoadedImage image;
  FileBytes file(source);
  file.Reach(kImageBytes);
  image.Kind = FormatOf(file.Bytes());
  switch (image.Kind) {
    case Format::IntelHex:
    case Format::SRecord: {
      if (!file.ReachEnd(kMaxRecordFile)) {
        return Refusal{image.Kind, "larger than any 8K image needs", 0, std::nullopt};
      }
      const Result<Decoded, Refusal> decoded = DecodeRecords(image.Kind, file.Bytes(), image.Memory, base);
      return Loaded(image, decoded);
    }
    case Format::Elf: {
      const Result<Decoded, Refusal> decoded = DecodeElf(file, image.Memory, base);
      return Loaded(image, decoded);
    }
    case Format::Raw:
      break;
  }
  if (const std::optional<std::string_view> compressor = CompressionOf(file.Bytes())) {
    image.Warnings.push_back("a " + std::string(*compressor) +
                             "-compressed file, programmed as its raw bytes (decompress it first)");
  }
  RawImage raw = LoadRaw(file, image.Memory, base);
  image.Ranges = std::move(raw.Ranges);
  image.Bytes = raw.Bytes;
  image.Warnings.insert(image.Warnings.end(), raw.Warnings.begin(), raw.Warnings.end());
  return image;
}

Result<LoadedImage, Refusal> LoadImage(std::span<const std::uint8_t> file, std::uint32_t base) {
  SpanSource source(file);
  return LoadImage(source, base);
}

}  // namespace emuload::image
