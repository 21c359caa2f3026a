#pragma once

// A port device made up for the tests, written as a new device is, which
// the tests that walk the device table meet (device_walk.h).

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fakes.h"
#include "port/port_device.h"
#include "port/port_value.h"

namespace emuload::testing {

/// The port of the made-up device: the test's recording port, lent.
class LentPort final : public link::Port {
 public:
  explicit LentPort(link::Port& port) : port_(port) {}
  void Write(link::PortRegister reg, std::uint8_t value) override { port_.Write(reg, value); }

 private:
  link::Port& port_;
};

struct LoopSettings {
  int Line = 1;
};

/// "loop" or "loop:N" (N from 1 to 9), each line a recording port.
class LoopDevice final : public port::PortDevice {
 public:
  explicit LoopDevice(RecordingPort& port) : port_(port) {}
  std::string_view Name() const override { return "loop"; }
  bool Takes(std::string_view text) const override { return port::IsKeywordValue(text, "loop"); }
  Result<std::any> Parse(std::string_view text) const override {
    LoopSettings settings;
    if (text.size() > 4) {
      if (text.size() != 6 || text[5] < '1' || text[5] > '9') {
        return Failure{"the line after loop: must be 1 to 9"};
      }
      settings.Line = text[5] - '0';
    }
    return std::any(settings);
  }
  std::vector<std::string> Forms() const override { return {"loop", "loop:N"}; }
  std::string_view Noun() const override { return "loop-back port"; }
  Result<std::unique_ptr<port::OpenDevice>> Open(const std::string& value, const std::any& settings,
                                                 const port::OpenContext& /*context*/) const override {
    if (port::SettingsOf<LoopSettings>(settings).Line == 9) {
      return port::RealPortFailure(Noun(), Failure{value + ": line 9 is out of order"});
    }
    ++Opened;
    return std::unique_ptr<port::OpenDevice>(std::make_unique<port::PlainDevice>(std::make_unique<LentPort>(port_)));
  }
  std::optional<std::string> WhenNoneFound() const override { return "a loop-back line shows once it is plugged in"; }
  std::vector<port::PortEntry> List() const override {
    if (!Plugged) {
      return {};
    }
    return {{"loop:3", "loop", "loop-back line 3", true, ""}};
  }
  port::DeviceUsage Usage() const override { return {"loop, loop:N", {"a loop-back line of the test, 1 to 9"}}; }
  port::DeviceCompletion Completion() const override { return {{"loop", "loop:"}, {}, "/dev/loopback[0-9]*"}; }

  mutable int Opened = 0;
  /// Whether its line is there: only then does it list it.
  bool Plugged = true;

 private:
  RecordingPort& port_;
};

}  // namespace emuload::testing
