#pragma once

#include <array>
#include <cstdint>

#include "link/connector.h"
#include "link/port.h"
#include "link/protocol.h"

namespace emuload::board {

/// The board's memory: 8 KB.
using Memory = std::array<std::uint8_t, link::kMemorySize>;

/// Writes that break the port protocol, by kind.
struct Violations {
  unsigned BadControlValue = 0;  ///< a control value outside the protocol's eight
  unsigned UnusedBits = 0;       ///< control bits 4-7 set
  unsigned StoreInReadMode = 0;  ///< a write cycle completed while in read mode
  [[nodiscard]] unsigned Total() const { return BadControlValue + UnusedBits + StoreInReadMode; }
};

/// A model of the emulator board as it sits on the connector: three latches
/// that take the data lines at the rising end of their strobe's low pulse,
/// the mode line, and 8 KB of memory written by the state latch's write
/// cycle. It checks every write against the protocol.
class SimBoard {
 public:
  /// Power-up: memory all 0xFF, latches 0, lines at rest in read mode.
  SimBoard();

  /// Takes one register write, as the connector then shows it.
  void Write(link::PortRegister reg, std::uint8_t value);
  /// Takes the connector's lines as they are now, whatever drives them: a
  /// device that moves its lines one at a time shows the board each step.
  /// Only register writes are checked against the protocol's eight values.
  void DriveLines(std::uint8_t data_lines, const link::ControlLines& lines);

  [[nodiscard]] const Memory& memory() const { return memory_; }
  [[nodiscard]] Memory& memory() { return memory_; }
  [[nodiscard]] std::uint8_t data_latch() const { return data_latch_; }
  [[nodiscard]] std::uint8_t address_latch() const { return address_latch_; }
  [[nodiscard]] std::uint8_t state_latch() const { return state_latch_; }
  [[nodiscard]] bool programming_mode() const { return lines_.nStrobe; }
  [[nodiscard]] std::uint8_t data_lines() const { return data_lines_; }
  [[nodiscard]] const link::ControlLines& lines() const { return lines_; }
  [[nodiscard]] const Violations& violations() const { return violations_; }
  /// Whether a write cycle has stored a byte since power-up.
  [[nodiscard]] bool stored() const { return stored_; }

 private:
  void LoadState(std::uint8_t value);

  Memory memory_{};
  std::uint8_t data_lines_ = 0;
  link::ControlLines lines_;
  std::uint8_t data_latch_ = 0;
  std::uint8_t address_latch_ = 0;
  std::uint8_t state_latch_ = 0;
  Violations violations_;
  bool stored_ = false;
};

/// The board as a port: every write goes straight to the model.
class SimBoardPort final : public link::Port {
 public:
  /// The board stays as the run left it, its memory kept where a memory
  /// file keeps it; it has no target to let run.
  static constexpr link::LinesAtEnd kAtEnd{
      .Board = "the simulated board",
      .AfterHolds = " (a sim:FILE memory is saved so)",
      .LineTest = "the simulated board was in programming mode with that step's pattern latched",
      .ResetLetsTargetRun = false,
  };

  explicit SimBoardPort(SimBoard& board) : board_(board) {}
  void Write(link::PortRegister reg, std::uint8_t value) override { board_.Write(reg, value); }
  [[nodiscard]] link::LinesAtEnd AtEnd() const override { return kAtEnd; }

 private:
  SimBoard& board_;
};

}  // namespace emuload::board
