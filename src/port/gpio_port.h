#pragma once

#include <cstdint>
#include <memory>

#include "base/result.h"
#include "link/port.h"
#include "port/gpio_chips.h"
#include "port/gpio_choice.h"
#include "port/gpio_wiring.h"

namespace emuload::port {

/// A GPIO chip as a port: each write is one set-values call, a data write
/// setting the 8 data lines and a control write the 4 control lines, at
/// their connector levels (the parallel port's inversion of nSTROBE,
/// nAUTOFD and nSELECTIN applied). When the port is destroyed the kernel
/// frees the lines and each falls back to its pull: read mode, strobes at
/// rest.
class GpioPort final : public link::Port {
 public:
  /// Finds the chip (`FindGpioChip`) and the lines (`WireGpioLines`), and
  /// requests them (`GpioRequestFor`), in that order. The failure's reason
  /// starts with the chip as the user named it.
  static Result<std::unique_ptr<GpioPort>> Open(const GpioChoice& choice, GpioSystem& system);
  GpioPort(const GpioPort&) = delete;
  GpioPort& operator=(const GpioPort&) = delete;
  ~GpioPort() override = default;

  /// Once the kernel frees the lines, the board is in read mode and the
  /// target runs on what the board holds.
  static constexpr link::LinesAtEnd kAtEnd{
      .Board = "the board",
      .AfterHolds = ", and its lines fall back to read mode, so the target runs on that",
      .LineTest = "the lines fall back to read mode, and the target runs",
      .ResetLetsTargetRun = false,
  };

  void Write(link::PortRegister reg, std::uint8_t value) override;
  [[nodiscard]] link::LinesAtEnd AtEnd() const override { return kAtEnd; }

  [[nodiscard]] const GpioWiring& wiring() const { return wiring_; }

 private:
  GpioPort(GpioWiring wiring, std::unique_ptr<GpioChip> chip, std::unique_ptr<GpioLines> lines)
      : wiring_(std::move(wiring)), chip_(std::move(chip)), lines_(std::move(lines)) {}
  GpioWiring wiring_;
  std::unique_ptr<GpioChip> chip_;
  std::unique_ptr<GpioLines> lines_;
};

}  // namespace emuload::port
