#pragma once

#include <cstdint>
#include <functional>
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

/// What the board's lines do once the run lets the port go: what a run
/// that ends early leaves the board in.
enum class LinesAtEnd : std::uint8_t {
  Held,       ///< they keep their last levels (a parallel port): the board stays as the run left it
  ReadMode,   ///< each falls back to its pull, which gives read mode (a GPIO header)
  LetGo,      ///< the adapter leaves the mode that drives them: their levels are the board's own pulls'
  Simulated,  ///< a simulated board, whose memory is kept as the run left it
};

/// One write to the parallel port: at once, in program order, never merged,
/// reordered or buffered. An interface so the link never knows which device
/// sits behind it, and so tests can record the writes.
class Port {
 public:
  virtual ~Port() = default;
  /// A device that refuses the write ends the run: it throws
  /// `platform::ProgramEnd` with exit code 1 and the reason.
  virtual void Write(PortRegister reg, std::uint8_t value) = 0;
  /// Returns once every write so far has reached the lines. A device that
  /// queues its writes (a USB adapter) sends them and waits until they are
  /// done; a parallel port writes at once and has nothing to do.
  virtual void Sync() {}
  /// Runs `reached` once every write so far has reached the lines, without
  /// waiting for that: a device that queues its writes runs it when the
  /// device says so, during a later call (its writes go on meanwhile) or at
  /// the latest in `Sync`, in the order asked; a parallel port runs it at once.
  virtual void SyncThen(std::function<void()> reached) {
    Sync();
    const std::function<void()> step = std::move(reached);
    step();
  }
  /// The clock that times the holds between writes in the device's own
  /// stream (a USB adapter holds the lines on its own clock), or null when
  /// the program's clock serves, as for a parallel port.
  virtual platform::Clock* HoldClock() { return nullptr; }
  /// What the lines do once the port is let go.
  [[nodiscard]] virtual LinesAtEnd AtEnd() const { return LinesAtEnd::Held; }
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
