#include "platform/process_break_signal.h"

#include <csignal>

namespace emuload::platform {
namespace {

volatile std::sig_atomic_t break_flag = 0;

void OnBreak(int /*signal*/) { break_flag = 1; }

}  // namespace

bool ProcessBreakSignal::Requested() const { return break_flag != 0; }

void ProcessBreakSignal::Clear() { break_flag = 0; }

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnBreak;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (const int signal_number : kBreakSignals) {
    ::sigaction(signal_number, &action, nullptr);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace emuload::platform
