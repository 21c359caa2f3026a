#pragma once

namespace emuload::platform {

/// The break request: Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT), SIGTERM or SIGHUP only raise it; the
/// services act on it at the next console output. An interface so it can be
/// mocked out for tests.
class BreakSignal {
 public:
  virtual ~BreakSignal() = default;
  [[nodiscard]] virtual bool Requested() const = 0;
  /// Takes the request back once the program has acted on it without
  /// ending (a watch that ends normally).
  virtual void Clear() = 0;
};

}  // namespace emuload::platform
