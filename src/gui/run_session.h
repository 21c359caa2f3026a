#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gui/gui_devices.h"

namespace emuload::gui {

/// What the window asks of one session: the words of a command line and
/// the port, as EMULOAD_PORT would name it.
struct RunRequest {
  std::vector<std::string> Words;
  std::string Port;
};

/// Runs the program's core off the window's thread, exactly as the command
/// line does, and reports back through callbacks called on that thread:
/// console text, each wait for a key, and the exit code at the end.
class RunSession {
 public:
  struct Callbacks {
    WindowConsole::Sink Output;
    std::function<void()> AwaitingKey;
    std::function<void(int exit_code)> Finished;
  };

  explicit RunSession(Callbacks callbacks);
  RunSession(const RunSession&) = delete;
  RunSession& operator=(const RunSession&) = delete;
  /// Stops a session that is still running and waits for its end.
  ~RunSession();

  /// Starts a run (or a watch) of `request`; one at a time.
  void Start(const RunRequest& request);
  /// One key for the line test.
  void Next() { keys_.Press(); }
  /// As Ctrl-C: a break during a pass, the normal end of a watch's wait.
  void Stop();
  [[nodiscard]] bool Running() const { return running_; }
  /// The connector's levels as the last writes left them.
  [[nodiscard]] LineLevels Levels() const { return last_writes_.Levels(); }

  /// Installs the signal that ends the run's blocking waits (a claim, a
  /// lock, a watched file) when Stop is pressed; call once at start-up.
  static void InstallWakeSignal();

 private:
  void Join();

  Callbacks callbacks_;
  StopButton stop_;
  NextButton keys_;
  LastWrites last_writes_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace emuload::gui
