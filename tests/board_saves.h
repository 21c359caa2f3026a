#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "whole_file.h"

namespace emuload::testing {

/// The saves of a simulated board's memory file, as the kernel tells them:
/// a whole-program test waits on these events, not on the clock, for the
/// release at the end of a run. Every save renames a finished copy of the
/// memory over the file (an IN_MOVED_TO in its folder), so each one puts a
/// new file, of the memory's size, under the name; a run that saves
/// nothing lets the file go when it closes it. Events of saves that
/// were not read yet may be merged into one, so each wait looks at the file
/// itself and takes an event only as the sign to look again.
class BoardSaves {
 public:
  /// Which file the name gives: its device and inode.
  using Mark = std::optional<std::pair<dev_t, ino_t>>;

  /// Made before the save to wait for, the sooner the better.
  explicit BoardSaves(std::string path) : path_(std::move(path)), fd_(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0) {
      ::inotify_add_watch(fd_, std::filesystem::path(path_).parent_path().c_str(),
                          IN_MOVED_TO | IN_CLOSE_NOWRITE | IN_DELETE);
    }
  }
  BoardSaves(const BoardSaves&) = delete;
  BoardSaves& operator=(const BoardSaves&) = delete;
  ~BoardSaves() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

  /// The file that the name gives now, to wait for the next save from.
  [[nodiscard]] Mark Now() const {
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
      return std::nullopt;
    }
    return std::pair{info.st_dev, info.st_ino};
  }

  /// Waits until a save has put a new file under the name since `mark`;
  /// gives whether one has. The file that a run makes for its lock is
  /// empty, and no save.
  bool SavedSince(const Mark& mark) {
    return Await([&] {
      struct stat info {};
      return ::stat(path_.c_str(), &info) == 0 && info.st_size == kMemoryBytes &&
             Mark(std::pair{info.st_dev, info.st_ino}) != mark;
    });
  }

  /// Waits until no run holds the file (a run lets it go at its end, saved
  /// or not: a file that it made and did not save is gone); gives whether
  /// none does.
  bool Released() {
    return Await([&] {
      const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
      if (fd < 0) {
        return errno == ENOENT;
      }
      const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
      ::close(fd);
      return free;
    });
  }

  /// The memory once a save has made it `expected`; what the file holds
  /// when the wait gives up, so that the comparison shows it.
  Bytes Holding(const Bytes& expected) {
    Bytes memory;
    Await([&] {
      memory = WholeFile<Bytes>(path_);
      return memory == expected;
    });
    return memory;
  }

 private:
  static constexpr off_t kMemoryBytes = 8192;
  static constexpr std::chrono::seconds kPatience{10};

  /// Until `done` holds, looking again at each event, for at most `kPatience`.
  bool Await(const std::function<bool()>& done) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready{fd_, POLLIN, 0};
      if (fd_ < 0 || left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) {
        return done();
      }
      alignas(inotify_event) char events[4096];
      [[maybe_unused]] const ssize_t taken = ::read(fd_, events, sizeof events);
    }
    return true;
  }

  std::string path_;
  int fd_;
};

}  // namespace emuload::testing
