#include "app/run_line_test.h"

namespace emuload::app {
namespace {

/// Tells `events` what step `number` latched, then waits for the key.
void AwaitKey(platform::Services& services, const link::Link& link, RunEvents& events, unsigned number,
              bool address_line, unsigned line) {
  events.LineTestStepped(
      LineTestStep{number, address_line, line, link.Latched(), link.DataLines(), link.ControlShadow});
  services.WaitKey();
}

}  // namespace

void RunLineTest(platform::Services& services, link::Link& link, RunEvents& events) {
  unsigned number = 0;
  for (unsigned bit = 0; bit < kAddressLines; ++bit) {
    link.SetAddress(static_cast<std::uint16_t>(1U << bit));
    AwaitKey(services, link, events, ++number, true, bit);
  }
  for (unsigned bit = 0; bit < kDataLines; ++bit) {
    link.SetData(static_cast<std::uint8_t>(1U << bit));
    AwaitKey(services, link, events, ++number, false, bit);
  }
  services.EndKeys();
  services.WriteLine("end of test bits");
}

}  // namespace emuload::app
