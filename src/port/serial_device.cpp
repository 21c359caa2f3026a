/*
 * Turns the text of a serial device into an open link to an Arduino, and lists the serial ports
 * that may have one. Parse checks the text and packs a SerialChoice into a std::any; Open takes
 * that choice back out, opens the terminal at its rate and passes the line to SerialPort::Open for
 * the firmware handshake. Parse without a path and List both ask the bridge finder afresh, so
 * their answers follow what is plugged in at that moment.
 */
#include "port/serial_device.h"

#include <cstdio>
#include <string_view>

#include "port/port_value.h"
#include "port/serial_bridges.h"
#include "port/serial_port.h"
#include "port/serial_tty.h"
#include "text/joined_list.h"
#include "text/numbers.h"

namespace emuload::port {
namespace {

constexpr std::string_view kKeyword = "serial";
constexpr char kHex[] = "0123456789abcdef";
constexpr unsigned kNibbleBits = 4;
constexpr unsigned kIdDigits = 4;
constexpr unsigned kNibbleMask = 0xF;
constexpr const char* kDialoutFix =
    "add yourself to the dialout group: sudo usermod -aG dialout $USER, then log in again";

// Fills the digits from the right, lowest nibble first, over a string of zeros, so short ids keep
// their width: 0x2341 gives "2341" and 0x43 gives "0043".
std::string IdText(std::uint16_t id) {
  std::string text(kIdDigits, '0');
  for (unsigned i = 0; i < kIdDigits; ++i) {
    text[kIdDigits - 1 - i] = kHex[(id >> (kNibbleBits * i)) & kNibbleMask];
  }
  return text;
}

// The last rate is joined with "or" and those between with commas, so three rates read as "A, B or
// C".
std::string BaudChoices() {
  std::string list;
  for (std::size_t i = 0; i < std::size(kSerialBauds); ++i) {
    list += (i == 0 ? "" : i + 1 == std::size(kSerialBauds) ? " or " : ", ") + std::to_string(kSerialBauds[i]);
  }
  return list;
}

class SerialDevice final : public PortDevice {
 public:
  explicit SerialDevice(const SerialBridges& bridges) : bridges_(bridges) {}

  std::string_view Name() const override { return kKeyword; }
  bool Takes(std::string_view text) const override { return PortKeyword(text) == kKeyword; }
  std::vector<std::string> Forms() const override { return {"serial:PATH", "serial:PATH@BAUD"}; }
  std::string_view Noun() const override { return "Arduino"; }

  Result<std::any> Parse(std::string_view text) const override {
    // Cuts the keyword off by length without comparing it, so the text must be one that Takes
    // accepted; substr throws on a text shorter than the keyword.
    std::string_view rest = text.substr(kKeyword.size());
    if (!rest.starts_with(':') || rest.size() == 1) {
      // A serial port is never chosen for the user: an open resets an Arduino.
      std::vector<std::string> candidates;
      for (const SerialBridge& bridge : bridges_.Find()) {
        candidates.push_back("serial:" + (bridge.Lasting.empty() ? bridge.Node : bridge.Lasting));
      }
      std::string reason = "serial needs the Arduino's serial port: serial:PATH";
      reason += candidates.empty() ? std::string(" (no serial port of an Arduino's USB bridge is plugged in now)")
                                   : "; this machine has " + text::JoinedList(candidates, ", ", " and ");
      return Failure{reason};
    }
    rest.remove_prefix(1);
    SerialChoice choice;
    // The last @ splits off the rate, so "/dev/a@b@500000" gives the path "/dev/a@b"; a path that
    // holds an @ therefore needs its rate written out. Without an @, Baud keeps its default.
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
      const auto baud = text::ParseUnsigned(rest.substr(at + 1), text::Radix::Decimal);
      bool known = false;
      for (unsigned long rate : kSerialBauds) {
        // Text that is no number leaves `baud` empty and `known` false, so it gets the same
        // message as an unlisted rate, and the dereference below is reached with a value.
        known = known || (baud && *baud == rate);
      }
      if (!known) {
        return Failure{"the baud rate after @ must be " + BaudChoices() + " (exact at the Arduino's 16 MHz)"};
      }
      choice.Baud = static_cast<unsigned long>(*baud);
      rest = rest.substr(0, at);
    }
    // Reached by "serial:@500000", where cutting off the rate leaves no path.
    if (rest.empty()) {
      return Failure{"a path must follow serial: (/dev/ttyACM0, as -ports shows it)"};
    }
    choice.Path = rest;
    return std::any(choice);
  }

  Result<std::unique_ptr<OpenDevice>> Open(const std::string& /*value*/, const std::any& settings,
                                           const OpenContext& context) const override {
    const auto& choice = SettingsOf<SerialChoice>(settings);
    Result<std::unique_ptr<SerialLine>> line = OpenSerialTty(choice.Path, choice.Baud, context.Console);
    if (!line) {
      return RealPortFailure(Noun(), line.Error());
    }
    platform::Console& console = context.Console;
    const std::string path = choice.Path;
    // The line moves into the call, so a failed handshake destroys it and closes the terminal. The
    // callback runs at most once, during this call.
    Result<std::unique_ptr<SerialPort>> port =
        SerialPort::Open(std::move(*line), "serial:" + choice.Path, choice.Path, [&console, path] {
          console.WriteError("waiting for the firmware on " + path +
                             " (an Arduino resets when its port is opened, and its bootloader listens first)");
        });
    if (!port) {
      return RealPortFailure(Noun(), port.Error());
    }
    return std::unique_ptr<OpenDevice>(std::make_unique<PlainDevice>(std::move(*port)));
  }

  std::vector<PortEntry> List() const override {
    std::vector<PortEntry> entries;
    for (const SerialBridge& bridge : bridges_.Find()) {
      // "/dev/ttyACM0" becomes "ttyACM0"; without a slash, npos + 1 wraps to 0 and the whole name
      // stays.
      const std::string node = bridge.Node.substr(bridge.Node.rfind('/') + 1);
      const std::string description = "serial port " + node + ", USB " + IdText(bridge.Vendor) + ":" +
                                      IdText(bridge.Product) + " (" +
                                      std::string(BridgeName(bridge.Vendor, bridge.Product).value_or("")) +
                                      "): may be an Arduino with emuload's firmware";
      // A port this user may not open is still listed, with the group fix beside it.
      PortEntry entry{"serial:" + (bridge.Lasting.empty() ? bridge.Node : bridge.Lasting), std::string(Name()),
                      description, bridge.MayOpen, bridge.MayOpen ? std::string() : kDialoutFix};
      entry.OnlyWhenNamed = true;
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  DeviceUsage Usage() const override {
    return {"serial:PATH[@BAUD]",
            {"an Arduino with emuload's firmware on the serial port PATH;",
             "BAUD 1000000 (the default), 500000 or 250000"}};
  }
  DeviceCompletion Completion() const override { return {{"serial:"}, {"serial:"}, ""}; }

 private:
  // Not owned: the finder must outlive this device.
  const SerialBridges& bridges_;
};

}  // namespace

std::unique_ptr<PortDevice> MakeSerialDevice(const Machine& machine) {
  return std::make_unique<SerialDevice>(machine.Serial);
}

}  // namespace emuload::port
