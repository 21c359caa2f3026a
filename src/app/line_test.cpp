#include "app/line_test.h"

namespace emuload::app {
namespace {
constexpr unsigned kAddressBits = 16;
constexpr unsigned kDataBits = 8;
}  // namespace

void RunLineTest(platform::Services& services, link::Link& link) {
  for (unsigned bit = 0; bit < kAddressBits; ++bit) {
    link.SetAddress(static_cast<std::uint16_t>(1U << bit));
    services.WaitKey();
  }
  for (unsigned bit = 0; bit < kDataBits; ++bit) {
    link.SetData(static_cast<std::uint8_t>(1U << bit));
    services.WaitKey();
  }
  services.EndKeys();
  services.WriteLine("end of test bits");
}

}  // namespace emuload::app
