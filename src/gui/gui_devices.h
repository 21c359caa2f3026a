#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "link/port.h"
#include "platform/break_signal.h"
#include "platform/console.h"
#include "platform/keyboard.h"

namespace emuload::gui {

/// The console of a run in the window: each write is handed on as it
/// comes, on the run's own thread, to be shown in the log.
class WindowConsole final : public platform::Console {
 public:
  using Sink = std::function<void(const std::string& bytes, bool is_error)>;
  explicit WindowConsole(Sink sink) : sink_(std::move(sink)) {}
  void Write(std::string_view bytes) override { sink_(std::string(bytes), false); }
  void WriteError(std::string_view line) override { sink_(std::string(line), true); }

 private:
  Sink sink_;
};

/// The Stop button as the run's break: it raises the request and wakes any
/// wait of the run (a key, the port, a watched file).
class StopButton final : public platform::BreakSignal {
 public:
  [[nodiscard]] bool Requested() const override { return stopped_; }
  void Request() override { stopped_ = true; }
  void Clear() override { stopped_ = false; }

 private:
  std::atomic<bool> stopped_{false};
};

/// The Next button as the line test's keyboard: each press is one key.
class NextButton final : public platform::Keyboard {
 public:
  /// `waiting` is told, on the run's thread, each time a key is awaited.
  explicit NextButton(std::function<void()> waiting) : waiting_(std::move(waiting)) {}
  platform::KeyResult WaitKey() override;
  void Restore() override {}
  /// A press of Next, from the window.
  void Press();
  /// Ends a wait for a key, as Ctrl-C does.
  void Interrupt();

 private:
  std::function<void()> waiting_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int presses_ = 0;
  bool interrupted_ = false;
};

/// The register values of the last writes, for the window's lamps.
struct LineLevels {
  std::uint8_t Data = 0;
  std::uint8_t Control = 0;
};

/// The last value of each register, written by the run's thread and read
/// by the window's.
class LastWrites {
 public:
  void Store(link::PortRegister reg, std::uint8_t value) {
    (reg == link::PortRegister::Data ? data_ : control_).store(value);
  }
  [[nodiscard]] LineLevels Levels() const { return {data_.load(), control_.load()}; }

 private:
  std::atomic<std::uint8_t> data_{0};
  std::atomic<std::uint8_t> control_{0};
};

/// A port source that passes everything on and keeps the last value of
/// each register in `last`, so the window can show the lines as they stand.
class ObservedPorts final : public link::PortSource, private link::Port {
 public:
  ObservedPorts(link::PortSource& inner, LastWrites& last) : inner_(inner), last_(last) {}
  Result<link::Port*> OpenPort() override;

 private:
  void Write(link::PortRegister reg, std::uint8_t value) override;
  void Sync() override { port_->Sync(); }
  platform::Clock* HoldClock() override { return port_->HoldClock(); }
  link::PortSource& inner_;
  LastWrites& last_;
  link::Port* port_ = nullptr;
};

}  // namespace emuload::gui
