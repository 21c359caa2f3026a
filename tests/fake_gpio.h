#pragma once

// A fake GPIO character device for the tests: chips with named lines that
// may be held, and a pin controller that, as the Raspberry Pi 0-4's, moves
// one line at a time and shows each step to whoever watches.
#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "port/device_table.h"
#include "port/gpio_chips.h"
#include "port/gpio_device.h"
#include "port/sim_device.h"

namespace emuload::testing {

/// The levels of a pin controller's lines, which every step of the fake
/// kernel moves one line at a time and shows to whoever watches.
struct PinLevels {
  std::array<bool, port::kGpioMaxLines> High{};
  std::function<void()> OnChange;
  void Set(unsigned offset, bool high) {
    if (High.at(offset) != high) {
      High.at(offset) = high;
      if (OnChange) {
        OnChange();
      }
    }
  }
};

struct FakeLine {
  std::string Name;
  bool Used = false;
  std::string Consumer;
};

struct FakeChipSetup {
  std::string Node;
  std::string Name;
  std::string Label;
  std::vector<FakeLine> Lines;
  int OpenError = 0;
};

/// What the fake kernel saw.
struct KernelLog {
  int Requests = 0;
  int SetValuesCalls = 0;
  int Releases = 0;
  std::optional<port::GpioRequest> LastRequest;
};

/// The lines of a request on a pin controller that, as the Raspberry Pi
/// 0-4's, has no multi-line set: the kernel sets the lines of one call one
/// by one in ascending offset order, and frees them in request order, each
/// falling back to its pull.
class FakeLines final : public port::GpioLines {
 public:
  FakeLines(port::GpioRequest request, PinLevels& pins, FakeChipSetup& setup, KernelLog& log)
      : request_(std::move(request)), pins_(pins), setup_(setup), log_(log) {}
  FakeLines(const FakeLines&) = delete;
  FakeLines& operator=(const FakeLines&) = delete;
  ~FakeLines() override {
    ++log_.Releases;
    for (std::size_t i = 0; i < port::kGpioSignals; ++i) {
      setup_.Lines[request_.Offsets[i]].Used = false;
      pins_.Set(request_.Offsets[i], ((request_.PullUp >> i) & 1U) != 0);
    }
  }
  int SetValues(std::uint64_t bits, std::uint64_t mask) override {
    ++log_.SetValuesCalls;
    std::vector<std::size_t> set;
    for (std::size_t i = 0; i < port::kGpioSignals; ++i) {
      if (((mask >> i) & 1U) != 0) {
        set.push_back(i);
      }
    }
    std::sort(set.begin(), set.end(),
              [this](std::size_t a, std::size_t b) { return request_.Offsets[a] < request_.Offsets[b]; });
    for (const std::size_t i : set) {
      pins_.Set(request_.Offsets[i], ((bits >> i) & 1U) != 0);
    }
    return 0;
  }

 private:
  port::GpioRequest request_;
  PinLevels& pins_;
  FakeChipSetup& setup_;
  KernelLog& log_;
};

class FakeChip final : public port::GpioChip {
 public:
  FakeChip(FakeChipSetup& setup, PinLevels& pins, KernelLog& log) : setup_(setup), pins_(pins), log_(log) {}
  [[nodiscard]] port::GpioChipInfo Info() const override {
    return {setup_.Name, setup_.Label, static_cast<unsigned>(setup_.Lines.size())};
  }
  [[nodiscard]] Result<port::GpioLineInfo> LineInfo(unsigned offset) override {
    if (offset >= setup_.Lines.size()) {
      return SystemFailure("line " + std::to_string(offset), EINVAL);
    }
    const FakeLine& line = setup_.Lines[offset];
    return port::GpioLineInfo{line.Name, line.Used, line.Consumer};
  }
  /// As the kernel does: the lines are taken and driven one by one in the
  /// request's order, up to a busy one.
  [[nodiscard]] Result<std::unique_ptr<port::GpioLines>> Request(const port::GpioRequest& request) override {
    ++log_.Requests;
    log_.LastRequest = request;
    for (std::size_t i = 0; i < port::kGpioSignals; ++i) {
      FakeLine& line = setup_.Lines.at(request.Offsets[i]);
      if (line.Used) {
        return SystemFailure("the request for the lines", EBUSY);
      }
      line.Used = true;
      line.Consumer = request.Consumer;
      pins_.Set(request.Offsets[i], ((request.InitialHigh >> i) & 1U) != 0);
    }
    return std::unique_ptr<port::GpioLines>(std::make_unique<FakeLines>(request, pins_, setup_, log_));
  }

 private:
  FakeChipSetup& setup_;
  PinLevels& pins_;
  KernelLog& log_;
};

class FakeGpio final : public port::GpioSystem {
 public:
  std::vector<std::string> ChipNodes() override {
    std::vector<std::string> nodes;
    for (const FakeChipSetup& chip : Chips) {
      nodes.push_back(chip.Node);
    }
    return nodes;
  }
  Result<std::unique_ptr<port::GpioChip>> OpenChip(const std::string& node) override {
    for (FakeChipSetup& chip : Chips) {
      if (chip.Node == node) {
        if (chip.OpenError != 0) {
          return SystemFailure(node, chip.OpenError);
        }
        return std::unique_ptr<port::GpioChip>(std::make_unique<FakeChip>(chip, Pins, Log));
      }
    }
    return SystemFailure(node, ENOENT);
  }
  std::vector<FakeChipSetup> Chips;
  PinLevels Pins;
  KernelLog Log;
};

/// A chip of `count` lines named as Debian's kernel names the BCM2711's
/// (some after their other functions), with `label`.
inline FakeChipSetup PiChip(const std::string& node, const std::string& label, unsigned count = 58) {
  FakeChipSetup chip{node, node.substr(node.rfind('/') + 1), label, {}, 0};
  for (unsigned i = 0; i < count; ++i) {
    chip.Lines.push_back({i == 8 ? "SPI_CE0_N" : "GPIO" + std::to_string(i), false, {}});
  }
  return chip;
}

/// The chip named by `label` at /dev/gpiochip0, alone.
inline FakeGpio OnePi(const std::string& label = "pinctrl-bcm2711") {
  FakeGpio gpio;
  gpio.Chips.push_back(PiChip("/dev/gpiochip0", label));
  return gpio;
}

/// The Raspberry Pi's header chip at /dev/gpiochip0, and a gpio-sim chip
/// at /dev/gpiochip1 that this user may not open.
inline FakeGpio HeaderAndClosedChip() {
  FakeGpio gpio;
  gpio.Chips.push_back(PiChip("/dev/gpiochip0", "pinctrl-bcm2711", 58));
  gpio.Chips.push_back(PiChip("/dev/gpiochip1", "gpio-sim", 32));
  gpio.Chips[1].OpenError = EACCES;
  return gpio;
}

/// A device table of the simulated board and the GPIO chips of `gpio`.
inline port::DeviceTable SimAndGpio(FakeGpio& gpio) {
  port::DeviceTable table;
  table.Devices.push_back(port::MakeSimDevice(port::Machine{}));
  table.Devices.push_back(port::MakeGpioDevice({.Gpio = gpio}));
  return table;
}

}  // namespace emuload::testing
