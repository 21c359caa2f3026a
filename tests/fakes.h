#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "link/port.h"
#include "platform/block_file.h"
#include "platform/break_signal.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/services.h"
#include "platform/speaker.h"

namespace emuload::testing {

/// A clock that moves only when waited on, by exactly the wait.
class FakeClock final : public platform::Clock {
 public:
  std::uint64_t NowNs() override { return now_ns; }
  void WaitMs(std::uint16_t ms) override {
    waits.push_back(ms);
    now_ns += ms * 1'000'000ULL;
  }
  std::uint64_t now_ns = 0;
  std::vector<std::uint16_t> waits;
};

/// Records standard output byte for byte; `on_write` may raise a break.
class FakeConsole final : public platform::Console {
 public:
  void Write(std::string_view bytes) override {
    out.append(bytes);
    if (on_write) {
      on_write(out);
    }
  }
  void WriteError(std::string_view line) override { err.emplace_back(line); }
  std::string out;
  std::vector<std::string> err;
  std::function<void(const std::string&)> on_write;
};

struct ToneEvent {
  std::uint16_t hz;  ///< 0 for off
  std::uint64_t at_ns;
};

class FakeSpeaker final : public platform::Speaker {
 public:
  explicit FakeSpeaker(FakeClock& clock) : clock_(clock) {}
  void ToneOn(std::uint16_t hz) override { events.push_back({hz, clock_.NowNs()}); }
  void ToneOff() override { events.push_back({0, clock_.NowNs()}); }
  std::vector<ToneEvent> events;

 private:
  FakeClock& clock_;
};

/// Gives the queued results, then end of input.
class FakeKeyboard final : public platform::Keyboard {
 public:
  platform::KeyResult WaitKey() override {
    ++waits;
    if (keys.empty()) {
      return platform::KeyResult::EndOfInput;
    }
    const auto key = keys.front();
    keys.pop_front();
    if (on_key) {
      on_key(key);
    }
    return key;
  }
  void Restore() override { ++restores; }
  std::deque<platform::KeyResult> keys;
  std::function<void(platform::KeyResult)> on_key;
  int waits = 0;
  int restores = 0;
};

class FakeBreak final : public platform::BreakSignal {
 public:
  [[nodiscard]] bool Requested() const override { return requested; }
  void Request() override { requested = true; }
  bool requested = false;
};

/// An image "file system": named files with contents, or an open error.
class FakeFiles final : public platform::BlockFiles {
 public:
  int Open(const std::string& name) override {
    opened.push_back(name);
    if (open_error != 0) {
      return open_error;
    }
    position_ = 0;
    return 0;
  }
  platform::ReadResult Read(std::span<std::uint8_t> buffer) override {
    if (read_error != 0) {
      return {0, read_error};
    }
    std::size_t n = 0;
    while (n < buffer.size() && position_ < contents.size()) {
      buffer[n++] = contents[position_++];
    }
    return {n, 0};
  }
  std::vector<std::uint8_t> contents;
  int open_error = 0;
  int read_error = 0;
  std::vector<std::string> opened;

 private:
  std::size_t position_ = 0;
};

/// One port write as a test sees it.
struct PortWrite {
  link::PortRegister reg;
  std::uint8_t value;
  std::uint64_t at_ns = 0;
  bool operator==(const PortWrite& other) const { return reg == other.reg && value == other.value; }
};

inline PortWrite Data(std::uint8_t value) { return {link::PortRegister::Data, value}; }
inline PortWrite Control(std::uint8_t value) { return {link::PortRegister::Control, value}; }

/// A port that records every write, with the fake clock's time; it can be
/// told to refuse a write.
class RecordingPort final : public link::Port, public link::PortSource {
 public:
  explicit RecordingPort(FakeClock* clock = nullptr) : clock_(clock) {}
  void Write(link::PortRegister reg, std::uint8_t value) override {
    if (fail_after >= 0 && static_cast<long>(writes.size()) >= fail_after) {
      throw link::PortWriteFailure("write to parallel port test failed: Input/output error");
    }
    writes.push_back({reg, value, clock_ != nullptr ? clock_->NowNs() : 0});
    if (on_write) {
      on_write(writes.back());
    }
  }
  link::Port& OpenPort() override {
    ++opens;
    if (on_open) {
      on_open();
    }
    if (!open_error.empty()) {
      throw link::PortOpenFailure("/dev/parport9", open_error);
    }
    return *this;
  }
  std::vector<PortWrite> writes;
  std::function<void(const PortWrite&)> on_write;
  std::function<void()> on_open;
  std::string open_error;
  long fail_after = -1;
  int opens = 0;

 private:
  FakeClock* clock_;
};

/// All fake devices and the services over them.
struct FakePlatform {
  explicit FakePlatform(std::vector<std::string> args = {})
      : speaker(clock), services(platform::Devices{console, clock, speaker, keyboard, files, brk}, std::move(args)) {}
  FakeConsole console;
  FakeClock clock;
  FakeSpeaker speaker;
  FakeKeyboard keyboard;
  FakeFiles files;
  FakeBreak brk;
  platform::Services services;
};

}  // namespace emuload::testing

#include "board/sim_board.h"

namespace emuload::testing {

/// Gives the link a simulated board as its port, counting the opens.
class BoardSource final : public link::PortSource {
 public:
  BoardSource() : port_(board) {}
  link::Port& OpenPort() override {
    ++opens;
    return port_;
  }
  board::SimBoard board;
  int opens = 0;

 private:
  board::SimBoardPort port_;
};

}  // namespace emuload::testing
