#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/port.h"
#include "platform/clock.h"
#include "base/result.h"
#include "port/ftdi_finder.h"
#include "port/mpsse_stream.h"

struct ftdi_context;

namespace emuload::port {

/// Which adapter EMULOAD_PORT=ftdi... names.
struct FtdiChoice {
  /// One of libftdi's device strings (d:BUS/DEV, i:VID:PID[:INDEX],
  /// s:VID:PID:SERIAL), or empty for the first FT232H, else the first FT2232H.
  std::string Device;
  /// The chip's channel, 'A' to 'D'; MPSSE is on A and B.
  char Channel = 'A';
};

/// The board on an FTDI FT232H or FT2232H in MPSSE mode through
/// libftdi: D0-D7 on ACBUS0-7, the control lines on ADBUS4-7, at the levels
/// that a PC's parallel port would give the connector. Writes are queued and
/// sent in large transfers; `Sync` waits until the chip has carried out all
/// of them. Holds are counted by the chip's own clock inside the command
/// stream, so a 1 ms hold lasts 1 ms on the wire whatever USB does; the hold
/// clock's time is the time on the wire that the holds add up to.
class FtdiPort final : public link::Port, public platform::Clock {
 public:
  static Result<std::unique_ptr<FtdiPort>> Open(const FtdiChoice& choice);
  FtdiPort(const FtdiPort&) = delete;
  FtdiPort& operator=(const FtdiPort&) = delete;
  ~FtdiPort() override;

  void Write(link::PortRegister reg, std::uint8_t value) override;
  void Sync() override;
  platform::Clock* HoldClock() override { return this; }

  /// Nanoseconds of holds queued so far: the wire's time.
  std::uint64_t NowNs() override { return held_ns_; }
  /// Queues a hold of `ms` milliseconds on the chip's clock.
  void WaitMs(std::uint16_t ms) override;

 private:
  FtdiPort(ftdi_context* context, std::string name) : context_(context), name_(std::move(name)) {}
  /// Sends the queue; a failure ends the run.
  void Flush();
  [[noreturn]] void Fail(const std::string& what);

  ftdi_context* context_;
  std::string name_;
  MpsseStream queue_;
  std::uint64_t held_ns_ = 0;
};

}  // namespace emuload::port
