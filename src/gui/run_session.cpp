#include "gui/run_session.h"

#include <pthread.h>

#include <csignal>

#include "app/main_flow.h"
#include "app/watch.h"
#include "platform/block_files.h"
#include "platform/file_watch.h"
#include "platform/monotonic_clock.h"
#include "platform/services.h"
#include "platform/speaker.h"
#include "port/device_ports.h"

namespace emuload::gui {
namespace {

/// The signal that wakes the run's thread from a blocking wait.
constexpr int kWakeSignal = SIGUSR1;

void OnWake(int /*signal*/) {}

}  // namespace

void RunSession::InstallWakeSignal() {
  struct sigaction action {};
  action.sa_handler = OnWake;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait returns EINTR
  ::sigaction(kWakeSignal, &action, nullptr);
}

RunSession::RunSession(Callbacks callbacks)
    : callbacks_(std::move(callbacks)), keys_([this] { callbacks_.AwaitingKey(); }) {}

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
  running_ = true;
  thread_ = std::thread([this, request] {
    platform::MonotonicClock clock;
    platform::LinuxSpeaker speaker;
    platform::PosixBlockFiles files;
    WindowConsole console(callbacks_.Output);
    platform::Services services(platform::Devices{console, clock, speaker, keys_, files, stop_});
    const platform::Arguments arguments(request.Words);
    port::DevicePorts ports({request.Port.c_str(), nullptr, app::ImageFileOf(arguments)}, clock, console);
    ObservedPorts observed(ports, last_writes_);
    platform::InotifyFileWatch watch;
    const int code = app::RunAndWatch(services, arguments, observed, watch, [&](int exit_code) {
      speaker.ToneOff();
      return ports.Finish(exit_code);
    });
    running_ = false;
    callbacks_.Finished(code);
  });
}

void RunSession::Stop() {
  stop_.Request();
  keys_.Interrupt();
  if (running_ && thread_.joinable()) {
    ::pthread_kill(thread_.native_handle(), kWakeSignal);
  }
}

}  // namespace emuload::gui
