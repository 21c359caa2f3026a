#include "port/parport_node.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fakes.h"
#include "port/port_lock.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

struct stat Made(mode_t type, unsigned major_number = 0, unsigned minor_number = 0) {
  struct stat info {};
  info.st_mode = type | 0660;
  info.st_rdev = makedev(major_number, minor_number);
  return info;
}

/// What a path is that is not a ppdev node, told by its type and numbers,
/// with what the user probably meant.
TEST(PpdevNode, APathThatIsNoPpdevNodeIsNamedForWhatItIs) {
  EXPECT_TRUE(port::IsPpdevNode(Made(S_IFCHR, 99, 0)));
  EXPECT_TRUE(port::IsPpdevNode(Made(S_IFCHR, 99, 3)));
  const std::string drivers = "Character devices:\n  1 mem\n 10 misc\n 99 ppdev\n\nBlock devices:\n 42 blockish\n";
  const std::string ppdev = "a parallel port through ppdev is /dev/parportN, and emuload -ports lists them";
  struct Case {
    struct stat Info;
    std::string Said;
  };
  for (const Case& c : {
           Case{Made(S_IFCHR, 188, 0),
                " is a serial port, not a parallel port; an Arduino with emuload's firmware is "
                "-port=serial:PATH; an FT232H adapter is -port=ftdi"},
           Case{Made(S_IFCHR, 4, 64),
                " is a serial port, not a parallel port; an Arduino with emuload's firmware is "
                "-port=serial:PATH"},
           Case{Made(S_IFCHR, 166, 0),
                " is a serial port, not a parallel port; an Arduino with emuload's firmware is "
                "-port=serial:PATH"},
           Case{Made(S_IFCHR, 136, 5), " is a pseudo-terminal, not a parallel port; " + ppdev},
           Case{Made(S_IFCHR, 5, 2), " is a pseudo-terminal, not a parallel port; " + ppdev},
           Case{Made(S_IFCHR, 4, 1), " is a terminal, not a parallel port; " + ppdev},
           Case{Made(S_IFCHR, 1, 3), " is the null device, not a parallel port; the simulated board is -port=sim"},
           Case{Made(S_IFCHR, 6, 0),
                " is the printer driver lp's node of a parallel port, not a parallel port; the same port through ppdev "
                "is /dev/parportN (sudo modprobe ppdev)"},
           Case{Made(S_IFCHR, 10, 130), " is a character device of the misc driver, not a parallel port; " + ppdev},
           Case{Made(S_IFCHR, 42, 0), " is a character device (major number 42), not a parallel port; " + ppdev},
           Case{Made(S_IFREG),
                " is a regular file, not a parallel port; the simulated board keeps its memory in a file with "
                "-port=sim:FILE"},
           Case{Made(S_IFIFO), " is a FIFO (a named pipe), not a parallel port; " + ppdev},
           Case{Made(S_IFDIR), " is a directory, not a parallel port; " + ppdev},
           Case{Made(S_IFSOCK), " is a socket, not a parallel port; " + ppdev},
           Case{Made(S_IFBLK, 99, 0), " is a block device, not a parallel port; " + ppdev},
       }) {
    EXPECT_FALSE(port::IsPpdevNode(c.Info)) << c.Said;
    EXPECT_EQ(port::NotAParallelPort(c.Info, drivers), c.Said);
  }
}

TEST(PpdevNode, WhatIsNoPpdevNodeIsRefusedWithWhatItIsAndWhatIsMissingWithItsFix) {
  TempDir dir;
  { std::ofstream(dir.Path("file")) << "x"; }
  const Result<int> file = port::OpenPpdevNode(dir.Path("file"));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.Error().Reason, dir.Path("file") +
                                     ": it is a regular file, not a parallel port; the simulated board keeps its "
                                     "memory in a file with -port=sim:FILE");
  const Result<int> missing = port::OpenPpdevNode(dir.Path("parport9"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.Error().Reason,
            dir.Path("parport9") +
                ": No such file or directory (load the parallel port drivers: sudo modprobe parport_pc ppdev)");
}

/// One path's node as the check sees it and the device that the read-write
/// open then reaches, as the system would give them; it keeps each open and
/// which descriptors are still open.
class FakeNodeCalls final : public port::PpdevNodeCalls {
 public:
  struct Opening {
    std::string Path;
    int Flags = 0;
  };
  Result<int> Open(const std::string& path, int flags) override {
    Openings.push_back({path, flags});
    if (NoProc && path.starts_with("/proc/")) {
      return Failure{path, ENOENT};
    }
    const int fd = next_fd_++;
    seen_[fd] = (flags & O_PATH) != 0 ? Checked : Opened;
    Live.insert(fd);
    return fd;
  }
  Result<struct stat> Stat(int fd) override { return seen_.at(fd); }
  void Close(int fd) override { Live.erase(fd); }

  struct stat Checked {};
  struct stat Opened {};
  bool NoProc = false;  ///< no /proc mounted: /proc/self/fd/N is not there
  std::vector<Opening> Openings;
  std::set<int> Live;

 private:
  int next_fd_ = 3;
  std::map<int, struct stat> seen_;
};

/// A ppdev node at inode `inode` of file system `file_system`.
struct stat PpdevNodeAt(unsigned minor_number, ino_t inode, dev_t file_system) {
  struct stat info = Made(S_IFCHR, 99, minor_number);
  info.st_ino = inode;
  info.st_dev = file_system;
  return info;
}

/// The path's node is checked through a path descriptor, and the device
/// that the read-write open reaches must be that node: one swapped in
/// between (another port, another node of the same numbers, a serial port
/// where /proc is missing and the path itself is opened) is refused and
/// closed, and no descriptor is left open.
TEST(PpdevNode, TheDeviceOpenedMustBeTheNodeThatWasChecked) {
  const std::string path = "/dev/parport0";
  const struct stat node = PpdevNodeAt(0, 412, makedev(0, 5));
  struct Case {
    std::string Name;
    struct stat Opened;
    bool NoProc = false;
    bool Refused = true;
  };
  for (const Case& c : {
           Case{"the same node", node, false, false},
           Case{"the same node, without /proc", node, true, false},
           Case{"another parallel port", PpdevNodeAt(1, 412, makedev(0, 5))},
           Case{"another node of the same numbers", PpdevNodeAt(0, 977, makedev(0, 5))},
           Case{"a node of the same numbers on another file system", PpdevNodeAt(0, 412, makedev(0, 24))},
           Case{"a serial port, without /proc", Made(S_IFCHR, 188, 0), true},
       }) {
    FakeNodeCalls calls;
    calls.Checked = node;
    calls.Opened = c.Opened;
    calls.NoProc = c.NoProc;
    const Result<int> fd = port::OpenPpdevNode(path, calls);
    ASSERT_FALSE(calls.Openings.empty()) << c.Name;
    EXPECT_EQ(calls.Openings.front().Path, path) << c.Name;
    EXPECT_NE(calls.Openings.front().Flags & O_PATH, 0) << c.Name << ": the check opens no device";
    const FakeNodeCalls::Opening& device = calls.Openings.back();
    EXPECT_EQ(device.Path, c.NoProc ? path : "/proc/self/fd/3") << c.Name;
    EXPECT_EQ(device.Flags & (O_ACCMODE | O_NOCTTY | O_CLOEXEC), O_RDWR | O_NOCTTY | O_CLOEXEC) << c.Name;
    if (!c.Refused) {
      EXPECT_TRUE(fd) << c.Name << ": " << fd.Error().Reason;
      EXPECT_EQ(calls.Live, fd ? std::set<int>{*fd} : std::set<int>{}) << c.Name << ": only the device stays open";
      continue;
    }
    if (fd) {
      ADD_FAILURE() << c.Name << ": opened";
      continue;
    }
    EXPECT_EQ(fd.Error().Reason,
              path + " changed while it was opened: it is no longer the parallel port that was checked")
        << c.Name;
    EXPECT_EQ(fd.Error().ErrorNumber, EAGAIN) << c.Name;
    EXPECT_TRUE(calls.Live.empty()) << c.Name << ": the device opened is closed again";
  }
}

/// The port's lock is a write lock that needs a descriptor open for
/// writing, and a second open of the same file sees it held.
TEST(PortLock, IsAWriteLockThatAReadOnlyDescriptorCannotTake) {
  TempDir dir;
  FakeConsole console;
  const std::string path = dir.Path("port.lock");
  const Result<int> lock = port::OpenPortLockFile(path);
  ASSERT_TRUE(lock);
  struct stat info {};
  ASSERT_EQ(::fstat(*lock, &info), 0);
  EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), 0U) << "its owner alone may write it";
  EXPECT_EQ(info.st_uid, ::geteuid());
  ASSERT_TRUE(port::LockPort(*lock, console, "waiting", "the port"));

  const int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(other, F_OFD_GETLK, &probe), 0);
  EXPECT_EQ(probe.l_type, F_WRLCK) << "another open of the same file meets the lock";
  ::close(other);

  const int read_only = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(read_only, 0);
  const Status taken = port::LockPort(read_only, console, "waiting", "the port");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.Error().ErrorNumber, EBADF);
  ::close(read_only);
  ::close(*lock);
  EXPECT_TRUE(console.Err.empty());
}

TEST(PortLock, ALockFileThatOthersMayWriteOrThatIsNoFileIsRefused) {
  TempDir dir;
  { std::ofstream(dir.Path("open.lock")) << ""; }
  ASSERT_EQ(::chmod(dir.Path("open.lock").c_str(), 0666), 0);
  ASSERT_EQ(::mkfifo(dir.Path("fifo.lock").c_str(), 0600), 0);
  ASSERT_EQ(::symlink(dir.Path("elsewhere").c_str(), dir.Path("link.lock").c_str()), 0);
  struct Case {
    std::string Name;
    std::string Reason;
  };
  for (const Case& c :
       {Case{"open.lock",
             " may be written by others than root (its mode is 0666), so anyone could hold the port; remove it"},
        Case{"fifo.lock", " is not a regular file; remove it"},
        Case{"link.lock", " is a symbolic link, not a regular file; remove it"}}) {
    const Result<int> lock = port::OpenPortLockFile(dir.Path(c.Name));
    ASSERT_FALSE(lock) << c.Name;
    EXPECT_EQ(lock.Error().Reason, "lock file " + dir.Path(c.Name) + c.Reason);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("elsewhere")));
  // A file of another user's, where this run may give one away (as root).
  constexpr uid_t kOtherUser = 65534;
  { std::ofstream(dir.Path("theirs.lock")) << ""; }
  ASSERT_EQ(::chmod(dir.Path("theirs.lock").c_str(), 0644), 0);
  if (::geteuid() != kOtherUser && ::chown(dir.Path("theirs.lock").c_str(), kOtherUser, static_cast<gid_t>(-1)) == 0) {
    const Result<int> lock = port::OpenPortLockFile(dir.Path("theirs.lock"));
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.Error().Reason, "lock file " + dir.Path("theirs.lock") +
                                       " may be written by others than root (it belongs to user 65534), so anyone "
                                       "could hold the port; remove it");
  }
}

/// The folder of the lock files is made where it is missing, root's alone
/// to write in; one that others may write in (as /run/lock is), a symlink,
/// a file or another user's is refused, since in such a folder anyone could
/// make a port's lock file first.
TEST(PortLock, TheLockFolderIsMadeAndOneThatOthersMayWriteInIsRefused) {
  TempDir dir;
  const std::string made = dir.Path("made");
  ASSERT_TRUE(port::MakePortLockFolder(made));
  struct stat info {};
  ASSERT_EQ(::lstat(made.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), 0U);
  EXPECT_TRUE(port::MakePortLockFolder(made)) << "a folder of its own is taken again";

  ASSERT_EQ(::mkdir(dir.Path("open").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(dir.Path("open").c_str(), 01777), 0);
  { std::ofstream(dir.Path("file")) << ""; }
  ASSERT_EQ(::symlink(made.c_str(), dir.Path("link").c_str()), 0);
  struct Case {
    std::string Name;
    std::string Reason;
  };
  for (const Case& c :
       {Case{"open",
             " may be written by others than root (its mode is 1777), so anyone could make a port's lock "
             "file first; remove it"},
        Case{"file", " is not a folder; remove it"}, Case{"link", " is a symbolic link, not a folder; remove it"}}) {
    const Status folder = port::MakePortLockFolder(dir.Path(c.Name));
    ASSERT_FALSE(folder) << c.Name;
    EXPECT_EQ(folder.Error().Reason, "lock folder " + dir.Path(c.Name) + c.Reason);
  }
  // A folder of another user's, where this run may give one away (as root).
  constexpr uid_t kOtherUser = 65534;
  ASSERT_EQ(::mkdir(dir.Path("theirs").c_str(), 0755), 0);
  if (::geteuid() != kOtherUser && ::chown(dir.Path("theirs").c_str(), kOtherUser, static_cast<gid_t>(-1)) == 0) {
    const Status folder = port::MakePortLockFolder(dir.Path("theirs"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.Error().Reason, "lock folder " + dir.Path("theirs") +
                                         " may be written by others than root (it belongs to user 65534), so anyone "
                                         "could make a port's lock file first; remove it");
  }
}

}  // namespace
}  // namespace emuload::testing
