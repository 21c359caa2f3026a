#include "link/link.h"

#include <string>

#include "text/text_utils.h"

namespace emuload::link {
namespace {
/// The wait inside each strobe pulse and after each mode switch in slow mode.
constexpr std::uint16_t kSlowWaitMs = 1;
constexpr std::uint8_t kLowByteMask = 0xFF;
constexpr unsigned kHighByteShift = 8;
}  // namespace

Link::Link(platform::Services& services, const RunFlags& flags, PortSource& ports)
    : services_(services), flags_(flags), ports_(ports) {}

void Link::WriteControl() { port_->Write(PortRegister::Control, ControlShadow); }

void Link::StrobePulse(std::uint8_t value, std::uint8_t mask) {
  port_->Write(PortRegister::Data, value);
  ControlShadow ^= mask;
  WriteControl();
  if (flags_.SlowMode) {
    services_.WaitMs(kSlowWaitMs);
  }
  ControlShadow ^= mask;
  WriteControl();
}

void Link::OpenLink() {
  port_ = &ports_.OpenPort();
  WriteControl();
  StateShadow = state::kAtRest;
  LatchState();
}

void Link::ToggleMode() {
  ControlShadow ^= control::kModeLine;
  WriteControl();
  if (flags_.SlowMode) {
    services_.WaitMs(kSlowWaitMs);
  }
  services_.WriteLine((ControlShadow & control::kModeLine) != 0 ? "set read mode" : "set prg. mode");
}

void Link::LatchState() { StrobePulse(StateShadow, control::kStateStrobe); }

void Link::SetData(std::uint8_t value) {
  StrobePulse(value, control::kDataStrobe);
  if (flags_.Verbose) {
    std::string line = "set data: ";
    line += text::ByteToBin(value).View();
    services_.WriteLine(line);
  }
}

void Link::SetAddress(std::uint16_t address) {
  const auto low = static_cast<std::uint8_t>(address & kLowByteMask);
  const auto high = static_cast<std::uint8_t>(address >> kHighByteShift);
  StrobePulse(low, control::kAddressStrobe);
  StateShadow = static_cast<std::uint8_t>((StateShadow & state::kFlags) | (high & state::kAddressHigh));
  LatchState();
  if (flags_.Verbose) {
    // Each diagnostic is one line of output, so a break never splits one.
    std::string address_line = "set address:   ";
    address_line += text::ByteToBin(high).View();
    address_line += ' ';
    address_line += text::ByteToBin(low).View();
    services_.WriteLine(address_line);
    std::string state_line = "state+address: ";
    state_line += text::ByteToBin(StateShadow).View();
    services_.WriteLine(state_line);
  }
}

void Link::WriteCycle() {
  StateShadow ^= state::kWriteEnable;
  LatchState();
  StateShadow ^= state::kWritePulse;
  LatchState();
  StateShadow ^= state::kWritePulse;
  LatchState();
  StateShadow ^= state::kWriteEnable;
  LatchState();
}

}  // namespace emuload::link
