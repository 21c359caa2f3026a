/*
 * Stands in on Windows for the Linux port devices that it cannot have. Each factory builds the
 * same class with its own name, noun, test of the values it claims and reason. A value that passes
 * the test still finds its device here, and both parsing and opening it then fail with that reason
 * and what to use instead.
 */
#include "port/windows/unavailable_devices.h"

#include <functional>
#include <string>
#include <utility>

#include "port/port_value.h"

namespace emuload::port {
namespace {

/// What a run on Windows uses instead.
constexpr const char* kInstead =
    "; use a USB adapter (-port=ftdi, or a value that -ports shows) or the simulated board (-port=sim)";

class UnavailableDevice final : public PortDevice {
 public:
  // `takes` and `why` are owned by the device, while `name` and `noun` are kept as views, so their
  // text must outlive it; the factories below pass string literals, which do.
  UnavailableDevice(std::string_view name, std::string_view noun, std::function<bool(std::string_view)> takes,
                    std::string why)
      : name_(name), noun_(noun), takes_(std::move(takes)), why_(std::move(why)) {}

  std::string_view Name() const override { return name_; }
  bool Takes(std::string_view text) const override { return takes_(text); }
  Result<std::any> Parse(std::string_view /*text*/) const override { return Failure{why_ + kInstead}; }
  std::vector<std::string> Forms() const override { return {}; }
  std::string_view Noun() const override { return noun_; }
  Result<std::unique_ptr<OpenDevice>> Open(const std::string& value, const std::any& /*settings*/,
                                           const OpenContext& /*context*/) const override {
    // The value goes in front here, as in "/dev/parport0: a parallel port through ppdev ...",
    // while `Parse` gives the reason alone.
    return Failure{value + ": " + why_ + kInstead};
  }
  std::vector<PortEntry> List() const override { return {}; }
  DeviceUsage Usage() const override { return {}; }
  DeviceCompletion Completion() const override { return {}; }

 private:
  std::string_view name_;
  std::string_view noun_;
  std::function<bool(std::string_view)> takes_;
  std::string why_;
};

}  // namespace

std::unique_ptr<PortDevice> MakeNoDirectIoDevice() {
  return std::make_unique<UnavailableDevice>(
      "io", "parallel port", [](std::string_view text) { return IsKeywordValue(text, "io"); },
      "direct port I/O is not there on Windows: a user program cannot reach the port's I/O addresses without a "
      "kernel driver");
}

std::unique_ptr<PortDevice> MakeNoPpdevDevice() {
  // Any text that begins with a slash is claimed, not only /dev/parport nodes; an empty text is
  // not.
  return std::make_unique<UnavailableDevice>(
      "ppdev", "parallel port", [](std::string_view text) { return text.starts_with('/'); },
      "a parallel port through ppdev (/dev/parportN) is Linux's: Windows has no ppdev, and a user program cannot "
      "reach the port's lines without a kernel driver");
}

std::unique_ptr<PortDevice> MakeNoGpioDevice() {
  return std::make_unique<UnavailableDevice>(
      "gpio", "GPIO header", [](std::string_view text) { return PortKeyword(text) == "gpio"; },
      "a GPIO header is reached through Linux's GPIO character device, which Windows does not have");
}

}  // namespace emuload::port
