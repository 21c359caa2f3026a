#include "link/link.h"

#include <string>
#include <utility>

#include "text/text_utils.h"

namespace emuload::link {
namespace {
/// The wait inside each strobe pulse and after each mode switch in slow mode.
constexpr std::uint16_t kSlowWaitMs = 1;
constexpr std::uint8_t kLowByteMask = 0xFF;
constexpr unsigned kHighByteShift = 8;
}  // namespace

Link::Link(platform::Clock& clock, platform::LineSink& lines, const LinkFlags& flags, PortSource& ports)
    : clock_(clock), lines_(lines), flags_(flags), ports_(ports) {}

void Link::WriteControl() { port_->Write(PortRegister::Control, ControlShadow); }

void Link::StrobePulse(std::uint8_t value, std::uint8_t mask) {
  port_->Write(PortRegister::Data, value);
  ControlShadow ^= mask;
  WriteControl();
  if (flags_.SlowMode) {
    hold_clock_->WaitMs(kSlowWaitMs);
  }
  ControlShadow ^= mask;
  WriteControl();
  data_lines_ = value;
  if (mask == control::kAddressStrobe) {
    latched_.Address = value;
  } else if (mask == control::kStateStrobe) {
    latched_.State = value;
  } else {
    latched_.Data = value;
  }
}

Status Link::OpenLink() {
  Result<Port*> opened = ports_.OpenPort();
  if (!opened) {
    return opened.Error();
  }
  port_ = *opened;
  platform::Clock* own = port_->HoldClock();
  hold_clock_ = own != nullptr ? own : &clock_;
  WriteControl();
  StateShadow = state::kAtRest;
  LatchState();
  return {};
}

void Link::ToggleMode(ModeLine when) {
  ControlShadow ^= control::kModeLine;
  WriteControl();
  if (flags_.SlowMode) {
    hold_clock_->WaitMs(kSlowWaitMs);
  }
  const char* line = (ControlShadow & control::kModeLine) != 0 ? "set read mode" : "set prg. mode";
  if (when == ModeLine::WhenReached) {
    SyncThen([this, line] { lines_.WriteMarkLine(line); });
    return;
  }
  Sync();
  lines_.WriteLine(line);
}

void Link::LatchState() { StrobePulse(StateShadow, control::kStateStrobe); }

void Link::SetData(std::uint8_t value) {
  StrobePulse(value, control::kDataStrobe);
  if (flags_.Verbose) {
    Sync();
    std::string line = "set data: ";
    line += text::ByteToBin(value).View();
    lines_.WriteLine(line);
  }
}

void Link::SetAddress(std::uint16_t address) {
  const auto low = static_cast<std::uint8_t>(address & kLowByteMask);
  const auto high = static_cast<std::uint8_t>(address >> kHighByteShift);
  StrobePulse(low, control::kAddressStrobe);
  StateShadow = static_cast<std::uint8_t>((StateShadow & state::kFlags) | (high & state::kAddressHigh));
  LatchState();
  if (flags_.Verbose) {
    Sync();
    // Each diagnostic is one line of output, so a break never splits one.
    std::string address_line = "set address:   ";
    address_line += text::ByteToBin(high).View();
    address_line += ' ';
    address_line += text::ByteToBin(low).View();
    lines_.WriteLine(address_line);
    std::string state_line = "state+address: ";
    state_line += text::ByteToBin(StateShadow).View();
    lines_.WriteLine(state_line);
  }
}

void Link::Sync() { port_->Sync(); }

void Link::SyncThen(std::function<void()> reached) { port_->SyncThen(std::move(reached)); }

void Link::Wait(std::uint16_t ms) { hold_clock_->WaitMs(ms); }

platform::TimedPass Link::TimeSlowPass() { return platform::TimedPass(flags_.SlowMode ? hold_clock_ : nullptr); }

bool Link::SlowPassMayStretch() const { return flags_.SlowMode && hold_clock_->TimedPassMayStretch(); }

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
