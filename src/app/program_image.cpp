#include "app/program_image.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/program_codes.h"
#include "image/records.h"

namespace emuload::app {
namespace {
/// The wait between the programming line and the first store.
constexpr std::uint16_t kSettleMs = 10;
/// A progress dot follows every address divisible by this (33 in a pass).
constexpr unsigned kDotEvery = 255;
/// The largest file of records read: far more than any 8 KB image needs
/// (one-byte records of the whole memory take some 125 KB).
constexpr std::size_t kMaxRecordFile = std::size_t{1} << 20;
/// How much more of a record file each read asks for.
constexpr std::size_t kRecordReadChunk = std::size_t{64} << 10;

/// Returns the board to read mode and ends the run as for a file that
/// cannot be opened, after `reason`.
[[noreturn]] void Halt(platform::Services& services, link::Link& link, std::string_view reason) {
  services.WriteLine(reason);
  link.ToggleMode();
  services.WriteLine("program halted\a");
  services.ExitProgram(exit_codes::kCannotOpenImage);
}

std::string AddressRange(const image::Decoded& decoded) {
  if (decoded.DataBytes == 0) {
    return "no data";
  }
  char range[32];
  std::snprintf(range, sizeof range, "0x%04X-0x%04X", decoded.Lowest, decoded.Highest);
  return range;
}

/// Reads the rest of a file of records after its first `file.size()` bytes.
/// Gives false when it is larger than any image needs.
bool ReadWholeRecordFile(platform::Services& services, std::vector<std::uint8_t>& file) {
  while (file.size() < kMaxRecordFile) {
    const std::size_t had = file.size();
    file.resize(had + kRecordReadChunk);
    const std::size_t got = services.ReadMore(std::span(file).subspan(had), fault_sites::kImageRead);
    file.resize(had + got);
    if (got < kRecordReadChunk) {
      return true;
    }
  }
  std::array<std::uint8_t, 1> probe{};
  return services.ReadMore(probe, fault_sites::kImageRead) == 0;
}

/// The image byte at `address`; an address out of range ends through `FatalError`.
std::uint8_t ImageByte(platform::Services& services, const ImageState& image, unsigned address) {
  if (address >= image.ImageBuffer.size()) {
    services.FatalError(fatal_numbers::kRangeCheck, fault_sites::kImageIndex);
  }
  return image.ImageBuffer[address];
}

}  // namespace

void ProgramImage(platform::Services& services, link::Link& link, ImageState& image, const std::string& file_name) {
  image.ImageBuffer.fill(0);
  services.WriteText("open binary file '");
  services.WriteText(std::string_view(file_name));
  services.WriteLine("'");

  // The first 8 KB decide the format: a raw image needs no more.
  std::vector<std::uint8_t> file(image.ImageBuffer.size());
  const Result<std::size_t> read = services.ReadFile(file_name, file, fault_sites::kImageRead);
  if (!read) {
    Halt(services, link, "can't open file");
  }
  file.resize(*read);
  const image::Format format = image::FormatOf(file);
  // A raw file reports its bytes as they are; a decoded one says what it was.
  std::string what;
  if (format == image::Format::Raw) {
    std::copy(file.begin(), file.end(), image.ImageBuffer.begin());
    image.ReadCount = static_cast<std::uint16_t>(file.size());
  } else {
    const std::string bad = std::string("bad ") + image::FormatName(format) + " file, ";
    if (!ReadWholeRecordFile(services, file)) {
      Halt(services, link, bad + "larger than any 8K image needs");
    }
    const Result<image::Decoded> decoded = image::DecodeRecords(format, file, image.ImageBuffer);
    if (!decoded) {
      Halt(services, link, bad + decoded.Error().Reason);
    }
    image.ReadCount = static_cast<std::uint16_t>(decoded->DataBytes);
    what = std::string(" (") + image::FormatName(format) + ", " + AddressRange(*decoded) + ")";
  }
  services.WriteText("read ");
  services.WriteText(static_cast<unsigned>(image.ReadCount));
  services.WriteLine(" bytes" + what);
  services.WriteText("8K programming");
  // The settling wait and the stores' holds are one timed pass.
  const platform::TimedPass timed = link.TimeSlowPass();
  link.Wait(kSettleMs);

  for (unsigned address = image.ImageBuffer.size(); address-- > 0;) {
    link.SetData(ImageByte(services, image, address));
    link.SetAddress(static_cast<std::uint16_t>(address));
    link.WriteCycle();
    if (address % kDotEvery == 0) {
      // Each dot stands for stores that have reached the board.
      link.Sync();
      services.WriteText('.');
    }
  }
  services.WriteLine("done");
  services.WriteLine("Warning: program is not verify");
}

}  // namespace emuload::app
