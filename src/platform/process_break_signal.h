#pragma once

#include <array>
#include <csignal>

#include "platform/break_signal.h"

namespace emuload::platform {

/// The process-wide flag set by the signal handlers of `InstallSignalHandlers`.
class ProcessBreakSignal final : public BreakSignal {
 public:
  [[nodiscard]] bool Requested() const override;
  void Clear() override;
};

/// The signals that raise the break: Ctrl-C, Ctrl-\, SIGTERM and SIGHUP.
inline constexpr std::array<int, 4> kBreakSignals = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

/// SIGINT, SIGQUIT, SIGTERM and SIGHUP raise the break flag (without SA_RESTART, so a
/// blocking read or claim returns EINTR); SIGPIPE is ignored so a closed
/// output pipe cannot end a run.
void InstallSignalHandlers();

}  // namespace emuload::platform
