#include "app/emuload.h"

namespace emuload::app {
namespace {
constexpr unsigned kAddressBits = 16;
constexpr unsigned kDataBits = 8;
}  // namespace

void Emuload::RunLineTest() {
  for (unsigned bit = 0; bit < kAddressBits; ++bit) {
    link_.SetAddress(static_cast<std::uint16_t>(1U << bit));
    services_.WaitKey();
  }
  for (unsigned bit = 0; bit < kDataBits; ++bit) {
    link_.SetData(static_cast<std::uint8_t>(1U << bit));
    services_.WaitKey();
  }
  services_.EndKeys();
  services_.WriteLine("end of test bits");
}

}  // namespace emuload::app
