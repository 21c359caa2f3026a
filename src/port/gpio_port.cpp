/*
 * Opens a GPIO chip as a port in three steps, each needing the result of the one before, and then
 * passes each register write to the requested lines in one call. A failed step ends the opening,
 * and what was opened by then is released by its owner.
 */
#include "port/gpio_port.h"

#include <cstring>
#include <string>

#include "platform/program_end.h"
#include "port/gpio_chip_lookup.h"
#include "port/gpio_request.h"

namespace emuload::port {

Result<std::unique_ptr<GpioPort>> GpioPort::Open(const GpioChoice& choice, GpioSystem& system) {
  Result<OpenedGpioChip> opened = FindGpioChip(choice.Chip, system);
  if (!opened) {
    return opened.Error();
  }
  Result<GpioWiring> wiring = WireGpioLines(choice, *opened);
  if (!wiring) {
    return wiring.Error();
  }
  Result<std::unique_ptr<GpioLines>> lines = opened->Chip->Request(GpioRequestFor(wiring->Offsets));
  if (!lines) {
    return Failure{GpioChipTitle(*wiring) + ": " + lines.Error().Reason, lines.Error().ErrorNumber};
  }
  return std::unique_ptr<GpioPort>(new GpioPort(std::move(*wiring), std::move(opened->Chip), std::move(*lines)));
}

void GpioPort::Write(link::PortRegister reg, std::uint8_t value) {
  const GpioLineBits lines = GpioBitsOf(reg, value);
  // `Write` returns nothing, so a system error leaves as an exception that carries the exit code
  // and the message.
  if (const int error = lines_->SetValues(lines.Bits, lines.Mask); error != 0) {
    throw platform::ProgramEnd{platform::kFailureExitCode,
                               "write to GPIO chip " + GpioChipTitle(wiring_) + " failed: " + std::strerror(error)};
  }
}

}  // namespace emuload::port
