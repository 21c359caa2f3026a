#include "port/gpio_request.h"

#include "link/protocol.h"

namespace emuload::port {

GpioRequest GpioRequestFor(const GpioOffsets& offsets) {
  GpioRequest request;
  request.Offsets = offsets;
  request.InitialHigh = GpioBitsOf(link::PortRegister::Control, link::control::kReadRest).Bits;
  for (std::size_t i = 0; i < kGpioSignals; ++i) {
    if (GpioRestsHigh(static_cast<GpioSignal>(i))) {
      request.PullUp |= std::uint64_t{1} << i;
    }
  }
  request.Consumer = kGpioConsumer;
  return request;
}

}  // namespace emuload::port
