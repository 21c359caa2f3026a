#include "assembly/window_session.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "assembly/image_preview.h"
#include "assembly/real_run.h"
#include "assembly/session_break.h"
#include "assembly/session_console.h"
#include "assembly/session_keys.h"
#include "platform/breakable_wait.h"
#include "platform/sticky_links.h"

namespace emuload::assembly {
namespace {

void OnWake(int /*signal*/) {}

/// The run's events, each handed to the window's thread as a call of the view.
class ForwardedEvents final : public app::RunEvents {
 public:
  ForwardedEvents(WindowSession::View& view, WindowSession::Post& post) : view_(view), post_(post) {}

  /// Calls `method` of the view with `arguments` (copied) on the window's thread.
  template <typename Method, typename... Arguments>
  void Forward(Method method, Arguments... arguments) {
    post_([view = &view_, method, arguments...] { (view->*method)(arguments...); });
  }

  void PassStarted(unsigned /*bytes_read*/) override { Forward(&WindowSession::View::PassStarted); }
  void DotStored(unsigned dot, unsigned dots, unsigned lowest) override {
    Forward(&WindowSession::View::DotStored, dot, dots, lowest);
  }
  void Halted(std::string_view reason) override { Forward(&WindowSession::View::Halted, std::string(reason)); }
  void LineTestStepped(const app::LineTestStep& step) override { Forward(&WindowSession::View::LineTestStepped, step); }
  void RunEnded(int exit_code) override { Forward(&WindowSession::View::RunEnded, exit_code); }

 private:
  WindowSession::View& view_;
  WindowSession::Post& post_;
};

}  // namespace

struct WindowSession::Parts {
  Parts(View& view, Post post)
      : Post(std::move(post)),
        Events(view, Post),
        Console([this](const std::string& bytes, bool is_error) { Events.Forward(&View::Console, bytes, is_error); }) {}

  WindowSession::Post Post;
  ForwardedEvents Events;
  SessionConsole Console;
  SessionBreak Stop;
  SessionKeys Keys;
  std::atomic<bool> Running{false};
  std::thread Run;

  /// The worker that reads images for the panel, one request at a time.
  std::mutex PreviewMutex;
  std::condition_variable PreviewAsked;
  struct PreviewAsk {
    std::string Path;
    std::uint32_t Base;
    std::uint8_t Fill;
    std::string Format;
  };
  std::optional<PreviewAsk> PreviewPending;
  bool Closing = false;
  std::thread Reader;

  void Join() {
    if (Run.joinable()) {
      Run.join();
    }
  }

  void ReadPreviews() {
    std::unique_lock lock(PreviewMutex);
    for (;;) {
      PreviewAsked.wait(lock, [this] { return Closing || PreviewPending.has_value(); });
      if (Closing) {
        return;
      }
      const PreviewAsk ask = *PreviewPending;
      PreviewPending.reset();
      lock.unlock();
      Events.Forward(&View::Previewed, PreviewImage(ask.Path, ask.Base, ask.Fill, ask.Format));
      lock.lock();
    }
  }
};

void WindowSession::InstallWakeSignal() {
  struct sigaction action {};
  action.sa_handler = OnWake;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the wait returns EINTR
  ::sigaction(platform::kWakeSignal, &action, nullptr);
}

std::string WindowSession::PictureFileRefusal(const std::string& path) {
  const Status links = platform::CheckLinksOnPath(path);
  return links ? std::string() : links.Error().Reason;
}

WindowSession::WindowSession(View& view, Post post) : parts_(std::make_unique<Parts>(view, std::move(post))) {
  parts_->Reader = std::thread([parts = parts_.get()] { parts->ReadPreviews(); });
}

WindowSession::~WindowSession() {
  if (parts_->Running) {
    Stop();
  }
  parts_->Join();
  {
    const std::lock_guard lock(parts_->PreviewMutex);
    parts_->Closing = true;
  }
  parts_->PreviewAsked.notify_all();
  parts_->Reader.join();
}

void WindowSession::Start(const RunRequest& request) {
  parts_->Join();
  parts_->Stop.Clear();
  parts_->Keys.Clear();
  parts_->Running = true;
  parts_->Run = std::thread([parts = parts_.get(), request] {
    PortNames names{request.Port.Value, std::nullopt};
    if (request.Port.OwnEntry) {
      names.Chosen = port::OwnEntryChoice(request.Port.Value, request.Port.Setting);
    }
    const int code =
        RunWithRealDevices({parts->Console, parts->Keys, parts->Stop, parts->Events}, request.Command, names);
    parts->Running = false;
    parts->Events.Forward(&View::SessionEnded, code);
  });
}

void WindowSession::Next() { parts_->Keys.Press(); }

void WindowSession::Stop() {
  parts_->Stop.Raise();
  parts_->Keys.Interrupt();
  if (parts_->Running && parts_->Run.joinable()) {
    ::pthread_kill(parts_->Run.native_handle(), platform::kWakeSignal);
  }
}

bool WindowSession::Running() const { return parts_->Running; }

void WindowSession::Preview(const std::string& path, std::uint32_t base, std::uint8_t fill, const std::string& format) {
  {
    const std::lock_guard lock(parts_->PreviewMutex);
    parts_->PreviewPending = Parts::PreviewAsk{path, base, fill, format};
  }
  parts_->PreviewAsked.notify_one();
}

}  // namespace emuload::assembly
