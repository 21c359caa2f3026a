#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace emuload::testing {

/// Watches one path for being opened for writing (IN_CLOSE_WRITE: closed
/// after an open for writing) or written (IN_MODIFY).
class WriteWatch {
 public:
  explicit WriteWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_CLOSE_WRITE | IN_MODIFY) >= 0;
  }
  WriteWatch(const WriteWatch&) = delete;
  WriteWatch& operator=(const WriteWatch&) = delete;
  ~WriteWatch() { ::close(fd_); }
  [[nodiscard]] bool Watching() const { return watching_; }
  /// Whether the path was opened for writing or written since the last look.
  bool Written() {
    bool written = false;
    alignas(inotify_event) char events[4096];
    for (;;) {
      const ssize_t got = ::read(fd_, events, sizeof events);
      if (got <= 0) {
        return written;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        written = written || (event->mask & (IN_CLOSE_WRITE | IN_MODIFY)) != 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  bool watching_ = false;
};

/// A pseudo-terminal's two ends, which stand for a serial port: a run is
/// given the terminal end.
class PseudoTerminal {
 public:
  PseudoTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      const char* name = ::ptsname(master_);
      path_ = name == nullptr ? "" : name;
    }
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;
  ~PseudoTerminal() {
    if (master_ >= 0) {
      ::close(master_);
    }
  }
  /// The terminal end, /dev/pts/N; empty when none could be made.
  [[nodiscard]] const std::string& Path() const { return path_; }

 private:
  int master_;
  std::string path_;
};

}  // namespace emuload::testing
