#include "platform/windows/windows_break_signal.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

namespace emuload::platform {
namespace {

std::atomic<bool> break_flag{false};

/// How long the handler of a closed window holds on for the run to end:
/// Windows ends the process after about five seconds anyway.
constexpr DWORD kEndingGraceMs = 4500;

/// Set once the program is ending (at exit), for the handler that holds on.
HANDLE EndedEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void OnExit() { ::SetEvent(EndedEvent()); }

BOOL WINAPI OnControl(DWORD type) { return HandleConsoleControl(type) ? TRUE : FALSE; }

}  // namespace

bool HandleConsoleControl(unsigned long type) {
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      RaiseBreak();
      return true;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      RaiseBreak();
      ::WaitForSingleObject(EndedEvent(), kEndingGraceMs);
      return true;
    default:
      return false;
  }
}

bool WindowsBreakSignal::Requested() const { return break_flag.load(); }

void WindowsBreakSignal::Clear() {
  break_flag.store(false);
  ::ResetEvent(BreakEvent());
}

void RaiseBreak() {
  break_flag.store(true);
  ::SetEvent(BreakEvent());
}

void* BreakEvent() {
  static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

void InstallBreakHandler() {
  // Made now, not first inside the handler's thread.
  (void)BreakEvent();
  (void)EndedEvent();
  std::atexit(OnExit);
  ::SetConsoleCtrlHandler(OnControl, TRUE);
}

}  // namespace emuload::platform
