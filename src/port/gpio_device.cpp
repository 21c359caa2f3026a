#include "port/gpio_device.h"

#include "port/gpio_choice.h"
#include "port/gpio_list.h"
#include "port/gpio_port.h"
#include "port/port_value.h"

namespace emuload::port {
namespace {

class GpioDevice final : public PortDevice {
 public:
  explicit GpioDevice(GpioSystem& system) : system_(system) {}

  std::string_view Name() const override { return kGpioKeyword; }
  bool Takes(std::string_view text) const override { return PortKeyword(text) == kGpioKeyword; }
  std::vector<std::string> Forms() const override { return {"gpio", "gpio:CHIP"}; }
  /// Not named in the last line of a port list without a real port (the
  /// default `WhenNoneFound`): every chip of the machine is listed, so the
  /// line stands only where there is none, and with it no header to wire a
  /// board to.
  std::string_view Noun() const override { return "GPIO chip"; }

  Result<std::any> Parse(std::string_view text) const override {
    Result<GpioChoice> choice = ParseGpioChoice(text.substr(kGpioKeyword.size()));
    if (!choice) {
      return choice.Error();
    }
    return std::any(std::move(*choice));
  }

  Result<std::unique_ptr<OpenDevice>> Open(const std::string& /*value*/, const std::any& settings,
                                           const OpenContext& /*context*/) const override {
    Result<std::unique_ptr<GpioPort>> port = GpioPort::Open(SettingsOf<GpioChoice>(settings), system_);
    if (!port) {
      return RealPortFailure(Noun(), port.Error());
    }
    return std::unique_ptr<OpenDevice>(std::make_unique<PlainDevice>(std::move(*port)));
  }

  std::vector<PortEntry> List() const override { return ListGpioPorts(system_); }

  DeviceUsage Usage() const override {
    return {"gpio, gpio:CHIP[,SIGNAL=LINE...]",
            {"a GPIO chip (gpio: the Raspberry Pi's header); CHIP a path,",
             "chip name or label; SIGNAL D0-D7, STB, AFD, INIT or SLIN"}};
  }
  DeviceCompletion Completion() const override { return {{"gpio", "gpio:"}, {}, ""}; }

 private:
  GpioSystem& system_;
};

}  // namespace

std::unique_ptr<PortDevice> MakeGpioDevice(const Machine& machine) {
  return std::make_unique<GpioDevice>(machine.Gpio);
}

}  // namespace emuload::port
