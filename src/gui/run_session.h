#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "app/command_line.h"
#include "app/run_events.h"
#include "gui/window_break.h"
#include "gui/window_console.h"
#include "gui/window_keys.h"

namespace emuload::gui {

/// What the window asks of one session: the command line, and the port as
/// EMULOAD_PORT would name it.
struct RunRequest {
  app::CommandLine Command;
  std::string Port;
};

/// Runs the program's core off the window's thread, through the same
/// assembly as the command line. The console text goes to `output` and the
/// events to `events`, both called on the run's thread; the last event of a
/// session is `SessionEnded`.
class RunSession {
 public:
  /// The events of a session's runs, and its end.
  class Events : public app::RunEvents {
   public:
    /// The whole session (a run, or a watch and its runs) has ended with `exit_code`.
    virtual void SessionEnded(int exit_code) = 0;
  };

  RunSession(WindowConsole::Sink output, Events& events);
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

  /// Installs the signal that ends the run's blocking waits (a claim, a
  /// lock, a watched file) when Stop is pressed; call once at start-up.
  static void InstallWakeSignal();

 private:
  void Join();

  WindowConsole console_;
  Events& events_;
  WindowBreak stop_;
  WindowKeys keys_;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace emuload::gui
