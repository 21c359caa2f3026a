#include "board/sim_board.h"

#include <algorithm>

namespace emuload::board {
namespace {
constexpr std::uint8_t kErasedByte = 0xFF;
constexpr unsigned kPageShift = 8;
}  // namespace

SimBoard::SimBoard() : lines_(link::ConnectorLevels(link::control::kReadRest)) { memory_.fill(kErasedByte); }

void SimBoard::Write(link::PortRegister reg, std::uint8_t value) {
  if (reg == link::PortRegister::Data) {
    data_lines_ = value;
    return;
  }
  if ((value & link::control::kUnusedBits) != 0) {
    ++violations_.UnusedBits;
  } else if (std::find(link::control::kValidValues.begin(), link::control::kValidValues.end(), value) ==
             link::control::kValidValues.end()) {
    ++violations_.BadControlValue;
  }
  DriveLines(data_lines_, link::ConnectorLevels(value));
}

void SimBoard::DriveLines(std::uint8_t data_lines, const link::ControlLines& lines) {
  data_lines_ = data_lines;
  const link::ControlLines before = lines_;
  lines_ = lines;
  // A latch takes the data lines when its strobe returns high.
  if (!before.nAutoFd && lines_.nAutoFd) {
    data_latch_ = data_lines_;
  }
  if (!before.nInit && lines_.nInit) {
    address_latch_ = data_lines_;
  }
  if (!before.nSelectIn && lines_.nSelectIn) {
    LoadState(data_lines_);
  }
}

void SimBoard::LoadState(std::uint8_t value) {
  const bool pulse_rises = (state_latch_ & link::state::kWritePulse) == 0 && (value & link::state::kWritePulse) != 0;
  const bool enabled = (value & link::state::kWriteEnable) != 0;
  state_latch_ = value;
  if (!pulse_rises || !enabled) {
    return;
  }
  if (!programming_mode()) {
    ++violations_.StoreInReadMode;
    return;
  }
  const std::size_t address =
      (static_cast<std::size_t>(value & link::state::kAddressHigh) << kPageShift) | address_latch_;
  memory_[address] = data_latch_;
  stored_ = true;
}

}  // namespace emuload::board
