#include "app/emuload.h"

namespace emuload::app {
namespace {
/// The wait between the programming line and the first store.
constexpr std::uint16_t kSettleMs = 10;
/// A progress dot follows every address divisible by this (33 in a pass).
constexpr unsigned kDotEvery = 255;
constexpr std::uint8_t kCannotOpenCode = platform::exit_codes::kCannotOpenImage;
}  // namespace

std::uint8_t Emuload::ImageByte(unsigned address) {
  if (address >= ImageBuffer.size()) {
    services_.FatalError(platform::fatal_numbers::kRangeCheck, platform::fault_sites::kImageIndex);
  }
  return ImageBuffer[address];
}

void Emuload::ProgramImage(const std::string& file_name) {
  ImageBuffer.fill(0);
  services_.WriteText("open binary file '");
  services_.WriteText(std::string_view(file_name));
  services_.WriteLine("'");

  services_.OpenBlockFile(file_name);
  if (services_.TakeIoResult() != 0) {
    services_.WriteLine("can't open file");
    link_.ToggleMode();
    services_.WriteLine("program halted\a");
    services_.ExitProgram(kCannotOpenCode);
  }
  ReadCount = static_cast<std::uint16_t>(services_.ReadBlock(ImageBuffer));

  services_.WriteText("read ");
  services_.WriteText(static_cast<unsigned>(ReadCount));
  services_.WriteLine(" bytes");
  services_.WriteText("8K programming");
  services_.WaitMs(kSettleMs);

  for (unsigned address = ImageBuffer.size(); address-- > 0;) {
    link_.SetData(ImageByte(address));
    link_.SetAddress(static_cast<std::uint16_t>(address));
    link_.WriteCycle();
    if (address % kDotEvery == 0) {
      services_.WriteText('.');
    }
  }
  services_.WriteLine("done");
  services_.WriteLine("Warning: program is not verify");
}

}  // namespace emuload::app
