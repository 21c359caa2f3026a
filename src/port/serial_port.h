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
#include "port/serial_line.h"
#include "port/wire_encoder.h"

namespace emuload::port {

/// How long the handshake waits for the firmware, and after how long it
/// says that it waits.
inline constexpr std::uint64_t kFirmwareWaitNs = 5'000'000'000;
inline constexpr std::uint64_t kFirmwareNoticeNs = 1'000'000'000;

/// The board on an Arduino with emuload's firmware, over a serial line: the
/// link's writes, holds and marks go out as the firmware's stream
/// (firmware/emuload_wire.h), within the credits that the firmware grants
/// for its buffer. Holds are timed by the firmware's timer inside the
/// stream, so the hold clock's time is the time on the wire that the holds
/// add up to. A mark is reached when the firmware answers it, having
/// carried out every write before. After a failure nothing that is still
/// held here goes out, and the firmware is told to drop what it holds.
class SerialPort final : public link::Port, public platform::Clock {
 public:
  /// Finds the firmware on `line` (its hello after a reset, else its
  /// answer to a query) and checks its protocol's version. `name` is the
  /// port as messages name it (serial:/dev/ttyACM0), `path` its node for
  /// the fix; `waiting` is called once when the wait passes 1 s.
  static Result<std::unique_ptr<SerialPort>> Open(std::unique_ptr<SerialLine> line, const std::string& name,
                                                  const std::string& path, const std::function<void()>& waiting);
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;
  ~SerialPort() override;

  void Write(link::PortRegister reg, std::uint8_t value) override;
  void Sync() override;
  void SyncThen(std::function<void()> reached) override;
  platform::Clock* HoldClock() override { return this; }

  /// Nanoseconds of holds queued so far: the wire's time.
  std::uint64_t NowNs() override { return held_ns_; }
  void WaitMs(std::uint16_t ms) override;

  /// The stream's bytes sent so far, for the benchmark.
  [[nodiscard]] std::uint64_t BytesSent() const { return sent_; }

 private:
  struct Mark {
    std::uint8_t Id = 0;
    std::function<void()> Reached;
  };

  SerialPort(std::unique_ptr<SerialLine> line, std::string name, std::uint64_t credit)
      : line_(std::move(line)), name_(std::move(name)), allowed_(credit) {}
  /// Sends what the credits allow; while more than `most` bytes wait,
  /// waits for the firmware's answers.
  void Pump(std::size_t most);
  /// Reads the firmware's answers, waiting up to `timeout_ns`.
  void Answers(std::uint64_t timeout_ns);
  /// Waits for an answer: a credit or a mark's; ends the run when none
  /// comes in time.
  void AwaitProgress();
  [[noreturn]] void Fail(const std::string& what);

  std::unique_ptr<SerialLine> line_;
  std::string name_;
  WireEncoder encoder_;
  std::deque<std::uint8_t> unsent_;
  std::uint64_t sent_ = 0;
  std::uint64_t allowed_;
  std::deque<Mark> marks_;
  std::uint8_t next_mark_ = 0;
  std::uint64_t held_ns_ = 0;
  /// The holds queued by the last answer, so a wait allows for those since.
  std::uint64_t held_at_answer_ = 0;
  /// An answer cut short (a mark's number still to come).
  std::vector<std::uint8_t> partial_;
  unsigned writes_since_look_ = 0;
  bool failed_ = false;
};

/// The fix named when no firmware of this emuload's protocol answers on
/// `path`: the avrdude command that flashes it.
[[nodiscard]] std::string FlashFix(const std::string& path);

}  // namespace emuload::port
