// Preloaded (LD_PRELOAD) into whole-program runs that need an image whose
// reads go wrong after a good open, by the end of the file's name:
// - "NAME.eio": every read fails with EIO, as a damaged disk's would;
// - "NAME.slow": every read waits until a file "NAME.slow.go" appears, as a
//   stalled network file system's would; a signal ends the wait with EINTR.
// Reads of other files go on as usual.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

/// Waits until `go` exists; false when a signal came first.
bool AwaitGo(const std::string& go) {
  struct stat info {};
  while (::stat(go.c_str(), &info) != 0) {
    const timespec step{0, kLookEveryNs};
    if (::nanosleep(&step, nullptr) != 0 && errno == EINTR) {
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
