#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "port/gpio_signals.h"

namespace emuload::port {

// The kernel's GPIO character device, behind an interface so the tests
// drive a fake chip.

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

/// A line offset or a chip number as a port value or a node's name writes
/// it: decimal digits alone.
[[nodiscard]] std::optional<unsigned> GpioNumber(std::string_view text);

}  // namespace emuload::port
