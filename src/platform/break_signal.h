#pragma once

namespace emuload::platform {

/// The break request: Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), SIGTERM or SIGHUP only raise it; the
/// services act on it at the next console output. An interface so it can be
/// mocked out for tests.
class BreakSignal {
 public:
  virtual ~BreakSignal() = default;
  [[nodiscard]] virtual bool Requested() const = 0;
  /// Raises the request from inside the program (no more keys to be had).
  virtual void Request() = 0;
  /// Takes the request back once the program has acted on it without
  /// ending (a watch that ends normally).
  virtual void Clear() = 0;
};

/// The process-wide flag set by the signal handlers of `InstallSignalHandlers`.
class ProcessBreakSignal final : public BreakSignal {
 public:
  [[nodiscard]] bool Requested() const override;
  void Request() override;
  void Clear() override;
};

/// SIGINT, SIGQUIT, SIGTERM and SIGHUP raise the break flag (without SA_RESTART, so a
/// blocking read or claim returns EINTR); SIGPIPE is ignored so a closed
/// output pipe cannot end a run.
void InstallSignalHandlers();

}  // namespace emuload::platform
