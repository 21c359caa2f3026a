#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/file_stamp.h"
#include "platform/file_watch.h"

namespace emuload::platform {

/// What the events that a watch read at one time say.
struct WatchEvents {
  bool Own = false;    ///< the file itself was written, replaced or removed
  bool Paths = false;  ///< the way to it may lead elsewhere now, or events were lost
};

/// The watch's rules for when a change of the file counts, which the
/// watches of both systems keep: after the file's own event, or after the
/// way to it changed and its stamp with it, the file must stay unchanged
/// for the quiet period (each of its own events moves the period on,
/// nothing else does, so other files' events that keep coming do not hold
/// it back); a file that disappears is told at once, once.
class ChangeSettling {
 public:
  explicit ChangeSettling(std::chrono::milliseconds settle) : settle_(settle) {}

  /// The watch starts on `path`: the file as it is now is the state the
  /// first change is told against.
  void Start(const std::string& path);
  /// A wait begins: no quiet period runs yet.
  void BeginWait() { quiet_until_.reset(); }
  /// `events` were read. Where the way to the file may lead elsewhere now,
  /// `arm` first lays the watches again as the path leads now (failing now,
  /// a folder is watched again once the path reaches it). Gives `Gone` when
  /// the file has disappeared since the last change.
  template <typename Arm>
  [[nodiscard]] std::optional<WatchResult> Seen(const WatchEvents& events, const Arm& arm) {
    if (events.Paths) {
      static_cast<void>(arm());
    }
    return Seen(events.Own, events.Paths);
  }
  /// The end of the quiet period that runs, for the wait's deadline.
  [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> QuietUntil() const { return quiet_until_; }
  /// Gives `Changed` once the quiet period has passed and the file is there.
  [[nodiscard]] std::optional<WatchResult> Settled();

 private:
  /// `own` events of the file itself, and whether the way to it may lead
  /// elsewhere now or events were lost (`paths`).
  [[nodiscard]] std::optional<WatchResult> Seen(bool own, bool paths);

  std::chrono::milliseconds settle_;
  std::string path_;
  std::optional<std::chrono::steady_clock::time_point> quiet_until_;
  /// The file as the last change left it, which the last run read.
  FileStamp last_;
};

}  // namespace emuload::platform
