// Preloaded (LD_PRELOAD) into whole-program runs that need an image whose
// reads go wrong after a good open, by the end of the file's name:
// - "NAME.eio": every read fails with EIO, as a damaged disk's would;
// - "NAME.slow": every read waits until a file "NAME.slow.go" appears, as a
//   stalled network file system's would; a signal that the program handles
//   ends the wait with EINTR, whenever it lands.
// Reads of other files go on as usual.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kFailingEnd = ".eio";
constexpr std::string_view kStallingEnd = ".slow";
constexpr long kLookEveryNs = 10'000'000;

/// The path of the file open at `fd`.
std::string PathOf(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t length = ::readlink(link, target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

/// Set by every handled signal: one that lands between two sleeps of the
/// wait below, where no sleep is there to be cut short, still ends it.
volatile std::sig_atomic_t signal_seen = 0;
/// The program's own handler of each signal, which the stand-in calls.
std::array<void (*)(int), NSIG> program_handlers{};

void StandInHandler(int signal_number) {
  signal_seen = 1;
  program_handlers[static_cast<std::size_t>(signal_number)](signal_number);
}

/// Waits until `go` exists; false when a signal came first.
bool AwaitGo(const std::string& go) {
  struct stat info {};
  while (::stat(go.c_str(), &info) != 0) {
    if (signal_seen != 0) {
      signal_seen = 0;
      return false;
    }
    const timespec step{0, kLookEveryNs};
    if (::nanosleep(&step, nullptr) != 0 && errno == EINTR) {
      signal_seen = 0;
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const auto next = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
  const std::string path = PathOf(fd);
  if (path.ends_with(kFailingEnd)) {
    errno = EIO;
    return -1;
  }
  if (path.ends_with(kStallingEnd) && !AwaitGo(path + ".go")) {
    errno = EINTR;
    return -1;
  }
  return next(fd, buffer, count);
}

/// The program's plain handlers are put behind the stand-in, which marks
/// that a signal came before it calls them.
extern "C" int sigaction(int signal_number, const struct sigaction* action, struct sigaction* old_action) {
  using SigAction = int (*)(int, const struct sigaction*, struct sigaction*);
  static const auto next = reinterpret_cast<SigAction>(::dlsym(RTLD_NEXT, "sigaction"));
  if (action == nullptr || (action->sa_flags & SA_SIGINFO) != 0 || action->sa_handler == SIG_IGN ||
      action->sa_handler == SIG_DFL || signal_number <= 0 || signal_number >= NSIG) {
    return next(signal_number, action, old_action);
  }
  program_handlers[static_cast<std::size_t>(signal_number)] = action->sa_handler;
  struct sigaction stand_in = *action;
  stand_in.sa_handler = StandInHandler;
  return next(signal_number, &stand_in, old_action);
}
