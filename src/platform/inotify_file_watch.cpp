#include "platform/inotify_file_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/breakable_wait.h"
#include "platform/path_lookups.h"

namespace emuload::platform {
namespace {

/// A name appearing, going, or being renamed.
constexpr std::uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
/// Everything that writes, replaces or removes the file in its folder.
constexpr std::uint32_t kFileEvents = kNameEvents | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;
/// The watched folder itself removed, moved or unmounted; its watch ends
/// with IN_IGNORED, which comes unasked.
constexpr std::uint32_t kFolderEvents = IN_DELETE_SELF | IN_MOVE_SELF;
constexpr std::uint32_t kWatchEnds = kFolderEvents | IN_IGNORED | IN_UNMOUNT;

/// Room for many events at one read.
constexpr std::size_t kEventBuffer = std::size_t{64} << 10;

}  // namespace

InotifyFileWatch::~InotifyFileWatch() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

Status InotifyFileWatch::Start(const std::string& path) {
  path_ = path;
  fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ < 0) {
    return SystemFailure("cannot watch " + path, errno);
  }
  settling_.Start(path_);
  return Arm();
}

Status InotifyFileWatch::Arm() {
  // The names wanted in each folder; two spellings of one folder share a
  // watch, so the names are gathered by watch.
  std::map<int, std::map<std::string, bool>> armed;
  Status last_folder;
  const std::vector<Lookup> lookups = LookupsOf(path_);
  for (const Lookup& lookup : lookups) {
    const std::uint32_t events = (lookup.IsFile ? kFileEvents : kNameEvents) | kFolderEvents;
    const int wd = ::inotify_add_watch(fd_, lookup.Folder.c_str(), events | IN_ONLYDIR | IN_MASK_ADD);
    if (wd < 0) {
      // A folder that cannot be watched is passed over: a change there
      // shows in the file's stamp when another event has the watch look.
      last_folder = SystemFailure("cannot watch the directory " + lookup.Folder, errno);
      continue;
    }
    last_folder = {};
    bool& is_file = armed[wd][lookup.Name];
    is_file = is_file || lookup.IsFile;
  }
  for (const auto& [wd, names] : watches_) {
    if (!armed.contains(wd)) {
      ::inotify_rm_watch(fd_, wd);
    }
  }
  watches_ = std::move(armed);
  return last_folder;
}

WatchEvents InotifyFileWatch::ReadEvents() {
  WatchEvents seen;
  alignas(inotify_event) std::array<char, kEventBuffer> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got <= 0) {
      break;
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const char* name = buffer.data() + at + sizeof event;
      at += sizeof event + event.len;
      if ((event.mask & IN_Q_OVERFLOW) != 0) {
        // Events were dropped: any of them may have been the file's.
        seen.Paths = true;
        continue;
      }
      const auto watch = watches_.find(event.wd);
      if (watch == watches_.end()) {
        continue;  // a watch dropped since
      }
      if ((event.mask & kWatchEnds) != 0) {
        seen.Paths = true;
        continue;
      }
      const auto found = event.len > 0 ? watch->second.find(name) : watch->second.end();
      if (found == watch->second.end()) {
        continue;  // another file in the folder
      }
      seen.Own = seen.Own || found->second;
      // A name on the way that appears, goes or is renamed (the file too:
      // it may come back as a symlink) may change where the path leads.
      seen.Paths = seen.Paths || (event.mask & kNameEvents) != 0;
    }
  }
  return seen;
}

WatchResult InotifyFileWatch::WaitForChange() {
  BreakableWait wait(break_);
  settling_.BeginWait();
  for (;;) {
    const WaitOutcome outcome = wait.Wait(fd_, settling_.QuietUntil());
    if (outcome == WaitOutcome::Break) {
      return WatchResult::Interrupted;
    }
    if (outcome == WaitOutcome::Ready) {
      if (const std::optional<WatchResult> gone = settling_.Seen(ReadEvents(), [this] { return Arm(); })) {
        return *gone;
      }
    }
    if (const std::optional<WatchResult> changed = settling_.Settled()) {
      return *changed;
    }
  }
}

}  // namespace emuload::platform
