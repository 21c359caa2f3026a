#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "platform/clock.h"

namespace emuload::link {

/// The two registers of the parallel port that the link writes, by their
/// offset from the port's base address.
enum class PortRegister : std::uint8_t {
  Data = 0,     ///< D0-D7, connector pins 2-9
  Control = 2,  ///< STROBE, AUTOFEED, INIT, SELECT IN
};

/// What a break leaves on the board once the run lets the port go, in the
/// words true for the port: the break's report is made of them, and says
/// what the board holds and in which mode, so the report names no device.
/// The defaults are those of a port whose lines keep their last levels: the
/// board stays in programming mode as the run left it, the target held
/// until `emuload -reset`.
struct LinesAtEnd {
  /// The board after a break in the programming pass, before "holds ...":
  /// with its mode where its lines keep it there.
  std::string_view Board = "the board is in programming mode and";
  /// What follows what the board holds: what its lines do, or where its
  /// memory is kept; empty, or starting with its own punctuation.
  std::string_view AfterHolds;
  /// What a break in the line test leaves on the lines.
  std::string_view LineTest = "the board is in programming mode with that step's pattern latched";
  /// Whether the target runs only once `emuload -reset` lets it.
  bool ResetLetsTargetRun = true;
};

/// One write to the port's registers: at once, in program order, never merged,
/// reordered or buffered. An interface so the link never knows which device
/// sits behind it, and so tests can record the writes.
class Port {
 public:
  virtual ~Port() = default;
  /// A device that refuses the write ends the run: it throws
  /// `platform::ProgramEnd` with exit code 1 and the reason.
  virtual void Write(PortRegister reg, std::uint8_t value) = 0;
  /// Returns once every write so far has reached the lines. A device that
  /// queues its writes sends them and waits until they are done; one that
  /// writes at once has nothing to do.
  virtual void Sync() {}
  /// Runs `reached` once every write so far has reached the lines, without
  /// waiting for that: a device that queues its writes runs it when the
  /// device says so, during a later call (its writes go on meanwhile) or at
  /// the latest in `Sync`, in the order asked; one that writes at once runs
  /// it at once.
  virtual void SyncThen(std::function<void()> reached) {
    Sync();
    const std::function<void()> step = std::move(reached);
    step();
  }
  /// The clock that times the holds between writes in the device's own
  /// stream, for a device that holds the lines on a clock of its own, or
  /// null when the program's clock serves.
  virtual platform::Clock* HoldClock() { return nullptr; }
  /// What the board is left in once the port is let go, in the port's words.
  [[nodiscard]] virtual LinesAtEnd AtEnd() const { return {}; }
};

/// Gives the link its port when the link is opened, so a run that never
/// opens the link never touches the port.
class PortSource {
 public:
  virtual ~PortSource() = default;
  /// Opens and claims the port. The failure's reason is the whole line for
  /// the user, naming the device; its advice, where it has one, a further
  /// line; its error number is EINTR when a break ended a wait.
  virtual Result<Port*> OpenPort() = 0;
};

}  // namespace emuload::link
