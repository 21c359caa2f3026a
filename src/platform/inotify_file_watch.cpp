#include "platform/inotify_file_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/paths.h"

namespace emuload::platform {
namespace {

/// Everything that writes, replaces or removes a file in the directory.
constexpr std::uint32_t kEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB;
constexpr std::uint32_t kRemovals = IN_MOVED_FROM | IN_DELETE;

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

InotifyFileWatch::~InotifyFileWatch() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

Status InotifyFileWatch::Start(const std::string& path) {
  path_ = path;
  const std::string dir = DirectoryOf(path);
  name_ = NameOf(path);
  fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (fd_ < 0) {
    return SystemFailure("cannot watch " + path, errno);
  }
  if (::inotify_add_watch(fd_, dir.c_str(), kEvents) < 0) {
    return SystemFailure("cannot watch the directory " + dir, errno);
  }
  return {};
}

InotifyFileWatch::Seen InotifyFileWatch::Next(int timeout_ms) {
  pollfd in{fd_, POLLIN, 0};
  const int ready = ::poll(&in, 1, timeout_ms);
  if (ready < 0) {
    return errno == EINTR ? Seen::Interrupted : Seen::Nothing;
  }
  if (ready == 0) {
    return Seen::Nothing;
  }
  Seen seen = Seen::Nothing;
  alignas(inotify_event) std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
    if (got <= 0) {
      break;
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const char* name = buffer.data() + at + sizeof event;
      if (event.len > 0 && name_ == name) {
        seen = (event.mask & kRemovals) != 0 ? Seen::Removed : Seen::Touched;
      }
      at += sizeof event + event.len;
    }
  }
  return seen;
}

WatchResult InotifyFileWatch::WaitForChange() {
  bool touched = false;
  for (;;) {
    const Seen seen = Next(touched ? static_cast<int>(settle_.count()) : -1);
    switch (seen) {
      case Seen::Interrupted:
        return WatchResult::Interrupted;
      case Seen::Touched:
        touched = true;
        break;
      case Seen::Removed:
        // Renaming a new file over the old one removes nothing that stays
        // removed: only a file that is not there now is gone.
        if (!Exists(path_)) {
          return WatchResult::Gone;
        }
        touched = true;
        break;
      case Seen::Nothing:
        if (touched) {
          return Exists(path_) ? WatchResult::Changed : WatchResult::Gone;
        }
        break;
    }
  }
}

}  // namespace emuload::platform
