#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/sim_board.h"
#include "link/port.h"
#include "platform/arguments.h"
#include "platform/block_files.h"
#include "platform/break_signal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/services.h"
#include "platform/speaker.h"

namespace emuload::testing {

/// Nanoseconds in one millisecond, for the fake clock's times.
inline constexpr std::uint64_t kNsPerMs = 1'000'000;

/// A clock that moves only when waited on, by exactly the wait. It keeps
/// how deep in timed passes it is, and whether each wait was in one; its
/// timed passes may stretch when `RealTimeRefused` is set.
class FakeClock final : public platform::Clock {
 public:
  std::uint64_t NowNs() override { return Now; }
  void WaitMs(std::uint16_t ms) override {
    Waits.push_back(ms);
    WaitsInTimedPass.push_back(TimedPassDepth > 0);
    Now += ms * kNsPerMs;
  }
  void BeginTimedPass() override { ++TimedPassDepth; }
  void EndTimedPass() override { --TimedPassDepth; }
  bool TimedPassMayStretch() const override { return TimedPassDepth > 0 && RealTimeRefused; }
  std::uint64_t Now = 0;
  bool RealTimeRefused = false;
  std::vector<std::uint16_t> Waits;
  std::vector<bool> WaitsInTimedPass;
  int TimedPassDepth = 0;
};

/// Records standard output byte for byte; `OnWrite` may raise a break.
class FakeConsole final : public platform::Console {
 public:
  void Write(std::string_view bytes) override {
    Out.append(bytes);
    if (OnWrite) {
      OnWrite(Out);
    }
  }
  void WriteError(std::string_view line) override { Err.emplace_back(line); }
  std::string Out;
  std::vector<std::string> Err;
  std::function<void(const std::string&)> OnWrite;
};

struct ToneEvent {
  std::uint16_t Hz;  ///< 0 for off
  std::uint64_t AtNs;
};

class FakeSpeaker final : public platform::Speaker {
 public:
  explicit FakeSpeaker(FakeClock& clock) : clock_(clock) {}
  void ToneOn(std::uint16_t hz) override { Events.push_back({hz, clock_.NowNs()}); }
  void ToneOff() override { Events.push_back({0, clock_.NowNs()}); }
  std::vector<ToneEvent> Events;

 private:
  FakeClock& clock_;
};

/// Gives the queued results, then end of input.
class FakeKeyboard final : public platform::Keyboard {
 public:
  platform::KeyResult WaitKey() override {
    ++Waits;
    if (Keys.empty()) {
      return platform::KeyResult::EndOfInput;
    }
    const auto key = Keys.front();
    Keys.pop_front();
    if (OnKey) {
      OnKey(key);
    }
    return key;
  }
  void Restore() override { ++Restores; }
  [[nodiscard]] bool KeysAreTyped() const override { return Typed; }
  std::deque<platform::KeyResult> Keys;
  bool Typed = false;  ///< as keys typed at a terminal
  std::function<void(platform::KeyResult)> OnKey;
  int Waits = 0;
  int Restores = 0;
};

class FakeBreak final : public platform::BreakSignal {
 public:
  [[nodiscard]] bool Requested() const override { return Raised; }
  void Clear() override { Raised = false; }
  bool Raised = false;
};

/// An image "file system": named files with contents, or an open error.
class FakeFiles final : public platform::BlockFiles {
 public:
  Status Open(const std::string& name) override {
    Opened.push_back(name);
    if (OpenError != 0) {
      return SystemFailure(OpenError);
    }
    position_ = 0;
    return {};
  }
  Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer) override {
    if (OnRead) {
      OnRead();
    }
    if (ReadError != 0) {
      return SystemFailure(ReadError);
    }
    std::size_t n = 0;
    while (n < buffer.size() && position_ < Contents.size()) {
      buffer[n++] = Contents[position_++];
    }
    return n;
  }
  std::vector<std::uint8_t> Contents;
  int OpenError = 0;
  int ReadError = 0;
  std::vector<std::string> Opened;
  /// Called at each read, before it.
  std::function<void()> OnRead;

 private:
  std::size_t position_ = 0;
};

/// One port write as a test sees it.
struct PortWrite {
  link::PortRegister Reg;
  std::uint8_t Value;
  std::uint64_t AtNs = 0;
  bool operator==(const PortWrite& other) const { return Reg == other.Reg && Value == other.Value; }
};

inline PortWrite Data(std::uint8_t value) { return {link::PortRegister::Data, value}; }
inline PortWrite Control(std::uint8_t value) { return {link::PortRegister::Control, value}; }

/// A port that records every write, with the fake clock's time; it can be
/// told to refuse a write, as a device that fails does.
class RecordingPort final : public link::Port, public link::PortSource {
 public:
  explicit RecordingPort(FakeClock* clock = nullptr) : clock_(clock) {}
  void Write(link::PortRegister reg, std::uint8_t value) override {
    if (FailAfter >= 0 && static_cast<long>(Writes.size()) >= FailAfter) {
      throw platform::ProgramEnd{platform::kFailureExitCode, "write to parallel port test failed: Input/output error"};
    }
    Writes.push_back({reg, value, clock_ != nullptr ? clock_->NowNs() : 0});
    if (OnWrite) {
      OnWrite(Writes.back());
    }
  }
  Result<link::Port*> OpenPort() override {
    ++Opens;
    if (OnOpen) {
      OnOpen();
    }
    if (!OpenError.empty()) {
      return Failure{"cannot open parallel port /dev/parport9: " + OpenError, OpenErrorNumber, OpenAdvice};
    }
    return static_cast<link::Port*>(this);
  }
  std::vector<PortWrite> Writes;
  std::function<void(const PortWrite&)> OnWrite;
  std::function<void()> OnOpen;
  std::string OpenError;
  int OpenErrorNumber = 0;
  std::string OpenAdvice = "-port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port";
  long FailAfter = -1;
  int Opens = 0;

 private:
  FakeClock* clock_;
};

/// A port that queues its writes as a USB adapter does: each sync it is
/// asked for is answered only once `Lag` more writes have gone out after it
/// (the adapter's answers are on their way while the writes go on), or when
/// the link waits for every answer (`Sync`). Its writes are recorded.
class QueuedPort final : public link::Port, public link::PortSource {
 public:
  explicit QueuedPort(std::size_t lag = 1000) : Lag(lag) {}
  void Write(link::PortRegister reg, std::uint8_t value) override {
    Writes.push_back({reg, value, 0});
    if (OnWrite) {
      OnWrite(Writes.back());
    }
    while (!marks_.empty() && Writes.size() >= marks_.front().first + Lag) {
      Answer();
    }
  }
  void Sync() override {
    while (!marks_.empty()) {
      Answer();
    }
  }
  void SyncThen(std::function<void()> reached) override { marks_.emplace_back(Writes.size(), std::move(reached)); }
  Result<link::Port*> OpenPort() override { return static_cast<link::Port*>(this); }
  /// The writes before each sync that has been answered, in order.
  std::vector<std::size_t> Answered;
  std::vector<PortWrite> Writes;
  std::function<void(const PortWrite&)> OnWrite;
  std::size_t Lag;

 private:
  void Answer() {
    auto [writes, reached] = std::move(marks_.front());
    marks_.pop_front();
    Answered.push_back(writes);
    reached();
  }
  std::deque<std::pair<std::size_t, std::function<void()>>> marks_;
};

/// All fake devices and the services over them.
struct FakePlatform {
  explicit FakePlatform(std::vector<std::string> args = {})
      : Speaker(Clock),
        Args(std::move(args)),
        Services(platform::Devices{Console, Clock, Speaker, Keyboard, Files, Break}) {}
  FakeConsole Console;
  FakeClock Clock;
  FakeSpeaker Speaker;
  FakeKeyboard Keyboard;
  FakeFiles Files;
  FakeBreak Break;
  platform::Arguments Args;
  platform::Services Services;
};

/// Gives the link a simulated board as its port, counting the opens.
class BoardSource final : public link::PortSource {
 public:
  BoardSource() : port_(Board) {}
  Result<link::Port*> OpenPort() override {
    ++Opens;
    return static_cast<link::Port*>(&port_);
  }
  board::SimBoard Board;
  int Opens = 0;

 private:
  board::SimBoardPort port_;
};

}  // namespace emuload::testing
