// Whole-program runs with port paths that are no parallel port, and the
// port's one lock: nothing that is not a ppdev node is ever opened for
// writing, and only those who may open a port can hold its lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "child_process.h"
#include "cli_fixture.h"
#include "expected_output.h"
#include "fakes.h"
#include "port/port_lock.h"

namespace emuload::testing {
namespace {

const std::string kSimAdvice =
    "emuload: -port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port\n";
const std::string kPpdevHint = "a parallel port through ppdev is /dev/parportN, and emuload -ports lists them";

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

/// Runs a reset on `path`, which is no parallel port: refused with what it
/// is, and never opened for writing. The watch is first shown to see an
/// open for writing of the same path.
void ExpectRefusedUnwritten(const std::string& path, const std::string& what) {
  WriteWatch watch(path);
  ASSERT_TRUE(watch.Watching()) << path;
  const int control = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(control, 0) << path << ": " << std::strerror(errno);
  ::close(control);
  ASSERT_TRUE(watch.Written()) << "the watch sees an open for writing of " << path;

  Child::Options options;
  options.Env["EMULOAD_PORT"] = path;
  const ChildResult r = RunChild({"-reset"}, options);
  EXPECT_EQ(r.Code, 1) << path;
  EXPECT_EQ(r.Out, kBannerLine);
  EXPECT_EQ(r.Err, "emuload: cannot open parallel port " + path + ": it" + what + "\n" + kSimAdvice);
  EXPECT_FALSE(watch.Written()) << path << " was opened for writing";
}

TEST_F(Cli, APortPathThatIsNoParallelPortIsRefusedWithoutBeingOpenedForWriting) {
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0666), 0);
  ExpectRefusedUnwritten(dir.Path("fifo"), " is a FIFO (a named pipe), not a parallel port; " + kPpdevHint);

  WriteBytes(dir.Path("image.bin"), {1, 2, 3});
  ExpectRefusedUnwritten(dir.Path("image.bin"),
                         " is a regular file, not a parallel port; the simulated board keeps its memory in a file "
                         "with -port=sim:FILE");
  EXPECT_EQ(WholeFile<Bytes>(dir.Path("image.bin")), (std::vector<std::uint8_t>{1, 2, 3}));

  // A pseudo-terminal, which stands for a serial port: opening a tty for
  // writing raises its modem lines.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string terminal = ::ptsname(master);
  ExpectRefusedUnwritten(terminal, " is a pseudo-terminal, not a parallel port; " + kPpdevHint);
  ::close(master);
}

/// The null device, reached through a node of its own so that no other
/// program's use of /dev/null is seen (mknod needs root).
TEST_F(CliSystem, TheNullDeviceIsRefusedWithoutBeingOpenedForWriting) {
  if (::mknod(dir.Path("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  ExpectRefusedUnwritten(dir.Path("null"),
                         " is the null device, not a parallel port; the simulated board is -port=sim");
}

/// What a child as nobody managed, one bit each.
constexpr int kOpenedForWriting = 1;
constexpr int kWriteLockedReadOnly = 2;
constexpr int kMadeTheFile = 4;
constexpr int kCouldNotBecomeNobody = 64;

/// Takes the port lock's file as a user without the right to the port
/// would, in a child as nobody: gives the bits of what it managed.
int TryAsNobody(const std::string& lock, const std::string& made) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!BecomeNobody()) {
      ::_exit(kCouldNotBecomeNobody);
    }
    int held = 0;
    const int writable = ::open(lock.c_str(), O_RDWR | O_CLOEXEC);
    if (writable >= 0) {
      held |= kOpenedForWriting;
    }
    const int read_only = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    if (read_only >= 0 && ::fcntl(read_only, F_OFD_SETLK, &whole) == 0) {
      held |= kWriteLockedReadOnly;
    }
    // Made first by nobody, in a folder that everyone may write.
    const int own = ::open(made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (own >= 0) {
      ::fchmod(own, 0666);
      held |= kMadeTheFile;
    }
    ::_exit(held);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// A port's lock file can be held by none but root: nobody can neither open
/// it for writing nor write-lock it through a descriptor open for reading,
/// and a lock file that nobody makes first is refused, not waited for.
TEST_F(CliSystem, NobodyCannotHoldAPortsLock) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run as nobody";
  }
  // A folder as /run/lock is: everyone may make files, each only removes its own.
  ASSERT_EQ(::chmod(dir.Path("").c_str(), 01777), 0);
  const std::string lock = dir.Path("port.lock");
  FakeConsole console;
  const Result<int> taken = port::OpenPortLockFile(lock);
  ASSERT_TRUE(taken);
  ::close(*taken);

  const int held = TryAsNobody(lock, dir.Path("other.lock"));
  ASSERT_NE(held, kCouldNotBecomeNobody);
  EXPECT_EQ(held & (kOpenedForWriting | kWriteLockedReadOnly), 0) << "nobody held the lock: " << held;
  ASSERT_EQ(held & kMadeTheFile, kMadeTheFile);

  // Root takes the lock at once, as nobody holds nothing.
  const Result<int> again = port::OpenPortLockFile(lock);
  ASSERT_TRUE(again);
  EXPECT_TRUE(port::LockPort(*again, console, "waiting"));
  EXPECT_TRUE(console.Err.empty());
  ::close(*again);
  // Nobody's own file in the lock's place is refused.
  const Result<int> made = port::OpenPortLockFile(dir.Path("other.lock"));
  ASSERT_FALSE(made);
  EXPECT_EQ(made.Error().Reason, "lock file " + dir.Path("other.lock") +
                                     " may be written by others than root (it belongs to user " +
                                     std::to_string(kNobody) + "), so anyone could hold the port; remove it");
}

}  // namespace
}  // namespace emuload::testing
