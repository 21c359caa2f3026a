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
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "child_process.h"
#include "cli_fixture.h"
#include "expected_output.h"
#include "fakes.h"
#include "port/port_lock.h"
#include "write_watch.h"

namespace emuload::testing {
namespace {

const std::string kSimAdvice =
    "emuload: -port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port\n";
const std::string kPpdevHint = "a parallel port through ppdev is /dev/parportN, and emuload -ports lists them";

/// Runs a reset on the port `port`, whose `path` is no port of its kind:
/// refused with `refusal` (the whole of standard error), and `path` never
/// opened for writing. The watch is first shown to see an open for writing
/// of the same path.
void ExpectRefusedUnwritten(const std::string& path, const std::string& port, const std::string& refusal) {
  WriteWatch watch(path);
  ASSERT_TRUE(watch.Watching()) << path;
  const int control = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(control, 0) << path << ": " << std::strerror(errno);
  ::close(control);
  ASSERT_TRUE(watch.Written()) << "the watch sees an open for writing of " << path;

  Child::Options options;
  options.Env["EMULOAD_PORT"] = port;
  const ChildResult r = RunChild({"-reset"}, options);
  EXPECT_EQ(r.Code, 1) << path;
  EXPECT_EQ(r.Out, kBannerLine);
  EXPECT_EQ(r.Err, refusal);
  EXPECT_FALSE(watch.Written()) << path << " was opened for writing";
}

/// The same for a path given as a ppdev node, refused as `what`.
void ExpectRefusedUnwritten(const std::string& path, const std::string& what) {
  ExpectRefusedUnwritten(path, path, "emuload: cannot open parallel port " + path + ": it" + what + "\n" + kSimAdvice);
}

/// The same for a path given as a GPIO chip, `gpio:PATH`, which is `what`.
void ExpectRefusedAsGpioChip(const std::string& path, const std::string& what) {
  ExpectRefusedUnwritten(path, "gpio:" + path,
                         "emuload: cannot open GPIO chip " + path + ": it is " + what +
                             ", not a GPIO chip; a GPIO chip is /dev/gpiochipN, and emuload -ports lists them\n" +
                             kSimAdvice);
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
  const PseudoTerminal terminal;
  ASSERT_FALSE(terminal.Path().empty());
  ExpectRefusedUnwritten(terminal.Path(), " is a pseudo-terminal, not a parallel port; " + kPpdevHint);
}

/// A GPIO chip's path is checked before anything is opened, as a ppdev
/// node's is: a serial port (here a pseudo-terminal, which stands for one:
/// a Raspberry Pi's serial console is /dev/ttyAMA0), a file or a FIFO is
/// refused with what it is, and never opened for writing.
TEST_F(Cli, AGpioPathThatIsNoGpioChipIsRefusedWithoutBeingOpenedForWriting) {
  const PseudoTerminal terminal;
  ASSERT_FALSE(terminal.Path().empty());
  ExpectRefusedAsGpioChip(terminal.Path(), "a pseudo-terminal");
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0666), 0);
  ExpectRefusedAsGpioChip(dir.Path("fifo"), "a FIFO (a named pipe)");
  WriteBytes(dir.Path("chip"), {1, 2, 3});
  ExpectRefusedAsGpioChip(dir.Path("chip"), "a regular file");
  EXPECT_EQ(WholeFile<Bytes>(dir.Path("chip")), (std::vector<std::uint8_t>{1, 2, 3}));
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
constexpr int kReadLockedReadOnly = 8;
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
    // A read lock needs only a descriptor open for reading, and it keeps
    // every write lock off as well.
    whole.l_type = F_RDLCK;
    if (read_only >= 0 && ::fcntl(read_only, F_OFD_SETLK, &whole) == 0) {
      held |= kReadLockedReadOnly;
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
/// nor read-lock it, and a lock file that nobody makes first is refused,
/// not waited for. A lock file that others may read, as runs made it before
/// (mode 0644), is made 0600 when it is opened.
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

  struct stat made_mode {};
  ASSERT_EQ(::stat(lock.c_str(), &made_mode), 0);
  EXPECT_EQ(made_mode.st_mode & 07777, 0600U);
  const int held = TryAsNobody(lock, dir.Path("other.lock"));
  ASSERT_NE(held, kCouldNotBecomeNobody);
  EXPECT_EQ(held & (kOpenedForWriting | kWriteLockedReadOnly | kReadLockedReadOnly), 0)
      << "nobody held the lock: " << held;
  ASSERT_EQ(held & kMadeTheFile, kMadeTheFile);
  // As an earlier run made it: opened, it is made 0600.
  ASSERT_EQ(::chmod(lock.c_str(), 0644), 0);
  const Result<int> old = port::OpenPortLockFile(lock);
  ASSERT_TRUE(old);
  ::close(*old);
  struct stat fixed {};
  ASSERT_EQ(::stat(lock.c_str(), &fixed), 0);
  EXPECT_EQ(fixed.st_mode & 07777, 0600U);

  // Root takes the lock at once, as nobody holds nothing.
  const Result<int> again = port::OpenPortLockFile(lock);
  ASSERT_TRUE(again);
  EXPECT_TRUE(port::LockPort(*again, console, "waiting", "the port"));
  EXPECT_TRUE(console.Err.empty());
  ::close(*again);
  // Nobody's own file in the lock's place is refused.
  const Result<int> made = port::OpenPortLockFile(dir.Path("other.lock"));
  ASSERT_FALSE(made);
  EXPECT_EQ(made.Error().Reason, "lock file " + dir.Path("other.lock") +
                                     " may be written by others than root (it belongs to user " +
                                     std::to_string(kNobody) + "), so anyone could hold the port; remove it");
}

/// Holds a read lock on `path` as nobody in a child process that opened it
/// while its mode let others read it (as runs made it before); the child
/// ends when the object goes.
class NobodysReadLock {
 public:
  explicit NobodysReadLock(const std::string& path) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      const int fd = BecomeNobody() ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
      struct flock whole {};
      whole.l_type = F_RDLCK;
      whole.l_whence = SEEK_SET;
      const char locked = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0 ? 'y' : 'n';
      [[maybe_unused]] const ssize_t told = ::write(ready[1], &locked, 1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char locked = 'n';
    locked_ = pid_ > 0 && ::read(ready[0], &locked, 1) == 1 && locked == 'y';
    ::close(ready[0]);
  }
  NobodysReadLock(const NobodysReadLock&) = delete;
  NobodysReadLock& operator=(const NobodysReadLock&) = delete;
  ~NobodysReadLock() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  [[nodiscard]] bool Locked() const { return locked_; }
  [[nodiscard]] pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

/// A read lock that nobody took on the lock file of io:0x3BC while it let
/// others read it (before runs made it 0600): a run as root waits for it,
/// and its notice names the process, which is no run of emuload; Ctrl-C
/// ends the wait. Once that file is made 0600, nobody cannot open it again.
TEST_F(CliSystem, ARunWaitingForALockThatNoRunHoldsSaysWhoHoldsIt) {
  const std::string lock = "/run/emuload/port-0x3BC.lock";
  if (::geteuid() != 0 || ::access("/run", W_OK) != 0) {
    GTEST_SKIP() << "needs root and /run";
  }
  ASSERT_TRUE(port::MakePortLockFolder("/run/emuload"));
  ::unlink(lock.c_str());
  const int old = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(old, 0);
  ::fchmod(old, 0644);
  ::close(old);
  {
    const NobodysReadLock held(lock);
    ASSERT_TRUE(held.Locked());
    Child::Options options;
    options.Env["EMULOAD_PORT"] = "io:0x3BC";
    Child child({"-reset", "-nosound"}, options);
    const std::string notice = "waiting for io:0x3BC, whose lock is held by process " + std::to_string(held.Pid()) +
                               " (cli_tests), which is not a run of emuload";
    EXPECT_TRUE(
        child.ReadErrUntil([&notice](const std::string& err) { return err.find(notice) != std::string::npos; }, 10'000))
        << "the notice names the holder";
    EXPECT_FALSE(child.Exited()) << "the run waits for the lock";
    child.Signal(SIGINT);
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.Code, 255);
    EXPECT_EQ(r.Out, kBannerLine + "^C\r\n") << "no port write";
  }
  struct stat info {};
  ASSERT_EQ(::stat(lock.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600U) << "the run made the lock file 0600";
  const NobodysReadLock again(lock);
  EXPECT_FALSE(again.Locked()) << "nobody can no longer open it";
  ::unlink(lock.c_str());
}

/// A user with CAP_SYS_RAWIO but not root may write the port but not make
/// or open its lock file, which is root's: the refusal says what serves.
TEST_F(CliSystem, AUserWithTheRawIoCapabilityButNotRootIsToldHowToTakeTheLock) {
  const std::string lock = "/run/emuload/port-0x3BC.lock";
  if (::geteuid() != 0 || ::access("/run", W_OK) != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
    GTEST_SKIP() << "needs root, /run and setpriv";
  }
  ASSERT_TRUE(port::MakePortLockFolder("/run/emuload"));
  ASSERT_EQ(::chmod(dir.Path("").c_str(), 0755), 0);
  const std::string copy = dir.Path("emuload");
  std::filesystem::copy_file(EMULOAD_BINARY, copy);
  ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
  Child::Options options;
  options.Env["EMULOAD_PORT"] = "io:0x3BC";
  Child child({"--reuid=65534", "--regid=65534", "--clear-groups", "--inh-caps=+sys_rawio", "--ambient-caps=+sys_rawio",
               copy, "-reset", "-nosound"},
              options, "/usr/bin/setpriv");
  const ChildResult r = child.Finish();
  if (r.Err.find("ioperm") != std::string::npos || r.Err.find("CAP_SYS_RAWIO capability (sudo)") != std::string::npos) {
    GTEST_SKIP() << "the capability does not give direct I/O here: " << r.Err;
  }
  EXPECT_EQ(r.Code, 1) << r.Err;
  EXPECT_EQ(r.Out, kBannerLine);
  EXPECT_EQ(r.Err, "emuload: cannot open parallel port io:0x3BC: lock file " + lock +
                       ": Permission denied (the lock files are root's: with CAP_SYS_RAWIO but not root, direct I/O "
                       "takes the port's lock on its ppdev node instead, which needs the ppdev driver and the lp "
                       "group: sudo modprobe ppdev; sudo adduser $USER lp; or run emuload as root with sudo)\n" +
                       kSimAdvice);
  // Whatever another test of the port left there, the run made none.
  struct stat left {};
  EXPECT_TRUE(::stat(lock.c_str(), &left) != 0 || left.st_uid == 0) << "no lock file of nobody's made";
}

}  // namespace
}  // namespace emuload::testing
