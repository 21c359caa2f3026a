#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/run_events.h"
#include "assembly/session_model.h"

namespace emuload::assembly {

/// Runs the program's core for the window, off the window's thread,
/// through the same assembly as the command line, and reads the images
/// that the window shows on a worker thread of its own. Everything the
/// runs and the reads tell is handed to the window's thread through one
/// `Post` and arrives there as calls of `View`, in order.
class WindowSession {
 public:
  /// What the window shows; every call comes on the window's thread.
  class View {
   public:
    virtual ~View() = default;
    /// Console text of a run: the bytes of a write, or one diagnostic line.
    virtual void Console(const std::string& bytes, bool is_error) = 0;
    virtual void PassStarted() = 0;
    virtual void DotStored(unsigned dot, unsigned dots, unsigned lowest) = 0;
    virtual void Halted(const std::string& reason) = 0;
    virtual void LineTestStepped(const app::LineTestStep& step) = 0;
    /// One run of a watch has ended; the watch goes on.
    virtual void RunEnded(int exit_code) = 0;
    /// The whole session (a run, or a watch and its runs) has ended.
    virtual void SessionEnded(int exit_code) = 0;
    /// An image asked for with `Preview` has been read.
    virtual void Previewed(const ImagePreview& preview) = 0;
  };
  /// Hands a call over to the window's thread, where it runs after those
  /// handed over before it.
  using Post = std::function<void(std::function<void()>)>;

  WindowSession(View& view, Post post);
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;
  /// Stops a session that is still running and waits for its end.
  ~WindowSession();

  /// Starts a run (or a watch) of `request`; one at a time.
  void Start(const RunRequest& request);
  /// One key for the line test.
  void Next();
  /// As Ctrl-C: a break during a pass, the normal end of a watch's wait.
  void Stop();
  [[nodiscard]] bool Running() const;

  /// Reads the image at `path` with `base` and `fill` for the panel; a
  /// newer request replaces one not yet begun.
  void Preview(const std::string& path, std::uint32_t base, std::uint8_t fill, const std::string& format = {});

  /// Installs the signal that ends the run's blocking waits (a claim, a
  /// lock, a watched file) when Stop is pressed; call once at start-up.
  static void InstallWakeSignal();

  /// Why a picture of the window may not be saved at `path`: its symlinks
  /// are followed only as those of every file a run writes are (not one
  /// that another user made in a sticky folder that anyone may write).
  /// Empty where it may.
  [[nodiscard]] static std::string PictureFileRefusal(const std::string& path);

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace emuload::assembly
