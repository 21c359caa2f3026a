#include "app/program_image.h"

#include "app/program_codes.h"

namespace emuload::app {
namespace {
/// The wait between the programming line and the first store.
constexpr std::uint16_t kSettleMs = 10;
/// A progress dot follows every address divisible by this (33 in a pass).
constexpr unsigned kDotEvery = 255;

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

  const Result<std::size_t> read = services.ReadFile(file_name, image.ImageBuffer, fault_sites::kImageRead);
  if (!read) {
    services.WriteLine("can't open file");
    link.ToggleMode();
    services.WriteLine("program halted\a");
    services.ExitProgram(exit_codes::kCannotOpenImage);
  }
  image.ReadCount = static_cast<std::uint16_t>(*read);

  services.WriteText("read ");
  services.WriteText(static_cast<unsigned>(image.ReadCount));
  services.WriteLine(" bytes");
  services.WriteText("8K programming");
  services.WaitMs(kSettleMs);

  for (unsigned address = image.ImageBuffer.size(); address-- > 0;) {
    link.SetData(ImageByte(services, image, address));
    link.SetAddress(static_cast<std::uint16_t>(address));
    link.WriteCycle();
    if (address % kDotEvery == 0) {
      services.WriteText('.');
    }
  }
  services.WriteLine("done");
  services.WriteLine("Warning: program is not verify");
}

}  // namespace emuload::app
