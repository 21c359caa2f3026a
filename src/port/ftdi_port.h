#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "link/port.h"
#include "platform/clock.h"
#include "port/ftdi_finder.h"
#include "port/ftdi_pipe.h"
#include "port/mpsse_stream.h"

struct ftdi_context;

namespace emuload::port {

/// Which adapter EMULOAD_PORT=ftdi... names.
struct FtdiChoice {
  /// One of libftdi's device strings (d:BUS/DEV, i:VID:PID[:INDEX],
  /// s:VID:PID:SERIAL), or p:PATH for the adapter at that USB port path, or
  /// empty for the first FT232H, else the first FT2232H, by port path.
  std::string Device;
  /// The chip's channel, 'A' to 'D'; MPSSE is on A and B.
  char Channel = 'A';
};

/// The board on an FTDI FT232H or FT2232H in MPSSE mode through
/// libftdi: D0-D7 on ACBUS0-7, the control lines on ADBUS4-7, at the levels
/// that a PC's parallel port would give the connector. Writes are queued and
/// sent in large transfers, several on their way at once. Each sync asks the
/// chip to read its pins back: the chip answers only once it has carried out
/// every command before, so an answer tells that the writes before it
/// reached the lines. `SyncThen` goes on at once and runs its step when its
/// answer comes; `Sync` waits for every answer asked for. Holds are counted
/// by the chip's own clock inside the command stream, so a 1 ms hold lasts
/// 1 ms on the wire whatever USB does; the hold clock's time is the time on
/// the wire that the holds add up to.
class FtdiPort final : public link::Port, public platform::Clock {
 public:
  static Result<std::unique_ptr<FtdiPort>> Open(const FtdiChoice& choice);
  FtdiPort(const FtdiPort&) = delete;
  FtdiPort& operator=(const FtdiPort&) = delete;
  ~FtdiPort() override;

  void Write(link::PortRegister reg, std::uint8_t value) override;
  void Sync() override;
  void SyncThen(std::function<void()> reached) override;
  platform::Clock* HoldClock() override { return this; }
  /// Closing takes the chip out of MPSSE: its pins stop driving the lines.
  static constexpr link::LinesAtEnd kAtEnd{
      .Board = "the board",
      .AfterHolds = ", and the adapter no longer drives its lines, which rest where the board pulls them",
      .LineTest = "the adapter no longer drives the lines, which rest where the board pulls them",
      .ResetLetsTargetRun = true,
  };
  [[nodiscard]] link::LinesAtEnd AtEnd() const override { return kAtEnd; }

  /// Nanoseconds of holds queued so far: the wire's time.
  std::uint64_t NowNs() override { return held_ns_; }
  /// Queues a hold of `ms` milliseconds on the chip's clock.
  void WaitMs(std::uint16_t ms) override;

 private:
  /// A read-back asked for, and what runs when its answer comes.
  struct Mark {
    std::size_t Answer = 0;  ///< the read-backs up to this one, counted from the first
    std::function<void()> Reached;
  };

  FtdiPort(ftdi_context* context, std::string name) : context_(context), name_(std::move(name)) {}
  /// Asks the chip to prove that it speaks MPSSE; its answer is looked for
  /// before the first read-back's, without a wait of its own.
  void Probe();
  /// Whether the probe's answer has come (then `answer_base_` is known);
  /// ends the run when the chip has answered something else.
  bool ProbeAnswered();
  /// Sends the queue; a failure ends the run.
  void Flush();
  /// Asks for a read-back at the end of the queue and sends it.
  void AskMark(std::function<void()> reached);
  /// Runs the steps of the marks whose answers have come, in order.
  void RunReached();
  [[noreturn]] void Fail(const std::string& what);

  ftdi_context* context_;
  std::string name_;
  std::unique_ptr<FtdiPipe> pipe_;
  MpsseStream queue_;
  /// The holds in the queue, not yet sent.
  std::uint64_t queued_hold_ns_ = 0;
  std::uint64_t held_ns_ = 0;
  /// The answers before the first read-back: the probe's, and what was left.
  std::size_t answer_base_ = 0;
  bool probe_answered_ = false;
  std::size_t marks_asked_ = 0;
  std::deque<Mark> marks_;
  /// Whether a write or a hold has been queued since the last read-back.
  bool queued_since_mark_ = true;
};

}  // namespace emuload::port
