#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "link/port.h"
#include "port/port_device.h"

namespace emuload::port {

/// The link's 12 signals on GPIO lines, in the order of the request: the
/// kernel drives and frees a request's lines one by one in its order, so
/// the mode line comes first (the board is in read mode before a strobe
/// moves), then D0-D7, then the strobes.
enum class GpioSignal : std::uint8_t {
  Mode,  ///< nSTROBE, connector pin 1
  D0,
  D1,
  D2,
  D3,
  D4,
  D5,
  D6,
  D7,
  DataStrobe,     ///< nAUTOFD, pin 14
  AddressStrobe,  ///< nINIT, pin 16
  StateStrobe,    ///< nSELECTIN, pin 17
};
inline constexpr std::size_t kGpioSignals = 12;

/// The most lines that one chip's request may hold.
inline constexpr std::size_t kGpioMaxLines = 64;

/// One line offset per signal, in `GpioSignal` order.
using GpioOffsets = std::array<unsigned, kGpioSignals>;

/// The default wiring, by line offset (on a Raspberry Pi, the BCM GPIO
/// number): the mode line on GPIO17, D0-D7 on GPIO20-27, the strobes on
/// GPIO4-6, clear of the pins that I2C, the UART, SPI0 and the HAT's
/// identification take.
inline constexpr GpioOffsets kDefaultGpioWiring = {17, 20, 21, 22, 23, 24, 25, 26, 27, 4, 5, 6};

/// The consumer name that the kernel shows for emuload's lines.
inline constexpr const char* kGpioConsumer = "emuload";

/// The signal's name as the port value and the messages write it: "D0",
/// "nSTROBE".
[[nodiscard]] const char* GpioSignalName(GpioSignal signal);

/// Whether the signal rests high: the three strobes do, the mode line (low
/// in read mode) and the data lines rest low.
[[nodiscard]] bool GpioRestsHigh(GpioSignal signal);

// ---- The kernel's GPIO character device, behind an interface so the tests
// ---- drive a fake chip.

struct GpioChipInfo {
  std::string Name;   ///< "gpiochip0"
  std::string Label;  ///< "pinctrl-bcm2711"
  unsigned Lines = 0;
};

struct GpioLineInfo {
  std::string Name;      ///< may be empty
  bool Used = false;     ///< held by a program or a driver
  std::string Consumer;  ///< who holds it, may be empty
};

/// What one request asks: 12 output lines with their initial levels and
/// their pulls, bit i of a mask standing for `Offsets[i]`.
struct GpioRequest {
  GpioOffsets Offsets{};
  std::uint64_t InitialHigh = 0;
  std::uint64_t PullUp = 0;  ///< the others are pulled down
  std::string Consumer;
};

/// The lines of one granted request; destroying it releases them.
class GpioLines {
 public:
  virtual ~GpioLines() = default;
  /// Sets the lines of `mask` to `bits` (bit i is the request's i-th line),
  /// in one system call. Gives 0 or the system's error number.
  virtual int SetValues(std::uint64_t bits, std::uint64_t mask) = 0;
};

/// One opened GPIO chip.
class GpioChip {
 public:
  virtual ~GpioChip() = default;
  [[nodiscard]] virtual GpioChipInfo Info() const = 0;
  [[nodiscard]] virtual Result<GpioLineInfo> LineInfo(unsigned offset) = 0;
  [[nodiscard]] virtual Result<std::unique_ptr<GpioLines>> Request(const GpioRequest& request) = 0;
};

/// The machine's GPIO chips.
class GpioSystem {
 public:
  virtual ~GpioSystem() = default;
  /// The chips' device nodes ("/dev/gpiochip0", ...), in the order of their numbers.
  [[nodiscard]] virtual std::vector<std::string> ChipNodes() = 0;
  /// Opens `node` and reads its chip information; the failure's reason
  /// starts with `node`, its error number is the system's.
  [[nodiscard]] virtual Result<std::unique_ptr<GpioChip>> OpenChip(const std::string& node) = 0;
};

/// The kernel's chips through `linux/gpio.h`, version 2 of its interface.
[[nodiscard]] GpioSystem& LinuxGpio();

// ---- The device.

/// What the port value says after "gpio": the chip (empty for the
/// Raspberry Pi's header chip, found by its label) and the line that each
/// signal was moved to (empty where the default wiring holds), by offset
/// or by name.
struct GpioChoice {
  std::string Chip;
  std::array<std::string, kGpioSignals> Lines;
};

/// Reads what follows the keyword "gpio" in a port value: nothing, or ":"
/// then a chip (a path, a chip name or a label) and any of "SIGNAL=LINE",
/// separated by commas; the chip may be left out ("gpio:D0=5").
[[nodiscard]] Result<GpioChoice> ParseGpioChoice(std::string_view after_keyword);

/// The chip and the lines that a choice names, checked on the machine:
/// every refusal comes before any line is driven.
struct GpioWiring {
  std::string Node;
  GpioChipInfo Chip;
  GpioOffsets Offsets{};
};

/// A GPIO chip as a port: each write is one set-values call, a data write
/// setting the 8 data lines and a control write the 4 control lines, at
/// their connector levels (the parallel port's inversion of nSTROBE,
/// nAUTOFD and nSELECTIN applied). When the port is destroyed the kernel
/// frees the lines and each falls back to its pull: read mode, strobes at
/// rest.
class GpioPort final : public link::Port {
 public:
  /// Finds the chip and the lines, checks that each is there, unique and
  /// free, and requests them, in that order. The failure's reason starts
  /// with the chip as the user named it.
  static Result<std::unique_ptr<GpioPort>> Open(const GpioChoice& choice, GpioSystem& system);
  GpioPort(const GpioPort&) = delete;
  GpioPort& operator=(const GpioPort&) = delete;
  ~GpioPort() override = default;

  void Write(link::PortRegister reg, std::uint8_t value) override;

  [[nodiscard]] const GpioWiring& wiring() const { return wiring_; }

 private:
  GpioPort(GpioWiring wiring, std::unique_ptr<GpioChip> chip, std::unique_ptr<GpioLines> lines)
      : wiring_(std::move(wiring)), chip_(std::move(chip)), lines_(std::move(lines)) {}
  GpioWiring wiring_;
  std::unique_ptr<GpioChip> chip_;
  std::unique_ptr<GpioLines> lines_;
};

/// The request that `GpioPort::Open` makes for `offsets`: the control lines
/// at the levels of the link's first control value, the data lines low,
/// each line pulled towards its rest level.
[[nodiscard]] GpioRequest GpioRequestFor(const GpioOffsets& offsets);

/// The request's line bits (bit i = `GpioSignal` i) that a port write
/// drives, and their levels.
struct GpioLineBits {
  std::uint64_t Bits = 0;
  std::uint64_t Mask = 0;
};
[[nodiscard]] GpioLineBits GpioBitsOf(link::PortRegister reg, std::uint8_t value);

/// The GPIO device of the table of port devices: "gpio", "gpio:CHIP" and
/// either with ",SIGNAL=LINE..." (`ParseGpioChoice`), on the chips of
/// `system`; its settings are a `GpioChoice`.
[[nodiscard]] std::unique_ptr<PortDevice> MakeGpioDevice(GpioSystem& system);

/// Every GPIO chip of `system` for the port list: its label, its number of
/// lines, the `-port=` value that opens exactly it, and whether the default
/// lines are free.
[[nodiscard]] std::vector<PortEntry> ListGpioPorts(GpioSystem& system);

}  // namespace emuload::port
