#include "gui/run_session.h"

#include <pthread.h>

#include <csignal>

#include "assembly/real_run.h"
#include "platform/breakable_wait.h"

namespace emuload::gui {
namespace {

void OnWake(int /*signal*/) {}

}  // namespace

void RunSession::InstallWakeSignal() {
  struct sigaction action {};
  action.sa_handler = OnWake;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait returns EINTR
  ::sigaction(platform::kWakeSignal, &action, nullptr);
}

RunSession::RunSession(WindowConsole::Sink output, Events& events) : console_(std::move(output)), events_(events) {}

RunSession::~RunSession() {
  if (running_) {
    Stop();
  }
  Join();
}

void RunSession::Join() {
  if (thread_.joinable()) {
    thread_.join();
  }
}

void RunSession::Start(const RunRequest& request) {
  Join();
  stop_.Clear();
  keys_.Clear();
  running_ = true;
  thread_ = std::thread([this, request] {
    const int code =
        assembly::RunWithRealDevices({console_, keys_, stop_, events_}, request.Command, {request.Port, std::nullopt});
    running_ = false;
    events_.SessionEnded(code);
  });
}

void RunSession::Stop() {
  stop_.Raise();
  keys_.Interrupt();
  if (running_ && thread_.joinable()) {
    ::pthread_kill(thread_.native_handle(), platform::kWakeSignal);
  }
}

}  // namespace emuload::gui
