// Whole-program runs that try the program as an unlucky user and an
// attacker would: files that must not be lost, descriptors, signals,
// concurrent runs, and rights borrowed through a setuid start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "child_process.h"
#include "cli_fixture.h"
#include "expected_output.h"
#include "port/port_lock.h"
#include "vcd_reader.h"

namespace emuload::testing {
namespace {

/// Long enough for a run that is not meant to wait to have ended, or for
/// the one-second waiting notice to have appeared.
constexpr int kPatienceMs = 10'000;

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// Holds an advisory lock on `path` as another run would.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path, int mode = 0644)
      : fd_(::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, mode)) {
    if (fd_ >= 0) {
      locked_ = ::flock(fd_, LOCK_EX) == 0;
    }
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { Release(); }
  [[nodiscard]] bool Locked() const { return locked_; }
  void Release() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
    fd_ = -1;
  }

 private:
  int fd_;
  bool locked_ = false;
};

/// A trace that would overwrite the image or the board memory is refused
/// before any file changes, however the path is spelled.
TEST_F(Cli, ATraceThatNamesTheImageOrTheMemoryIsRefusedAndNothingIsTouched) {
  const auto image = RandomImage(3000, 11);
  WriteBytes(dir.Path("mine.bin"), image);
  WriteBytes(board, std::vector<std::uint8_t>(8192, 0x44));
  ASSERT_EQ(::symlink("mine.bin", dir.Path("alias.bin").c_str()), 0);
  ASSERT_EQ(::link(board.c_str(), dir.Path("hard.bin").c_str()), 0);
  struct Case {
    std::string Trace;
    std::string Named;
  };
  for (const Case& c : {Case{dir.Path("mine.bin"), "the image file"}, Case{dir.Path("alias.bin"), "the image file"},
                        Case{board, "the board memory file"}, Case{dir.Path("hard.bin"), "the board memory file"}}) {
    Child::Options options = Sim();
    options.Env["EMULOAD_TRACE"] = c.Trace;
    const ChildResult r = RunChild({dir.Path("mine.bin"), "-nosound"}, options);
    EXPECT_EQ(r.Code, 1) << c.Trace;
    EXPECT_EQ(r.Out, kBannerLine) << "no port write, no message on the console";
    EXPECT_TRUE(Mentions(r.Err, "cannot open trace file " + c.Trace + ": it is " + c.Named)) << r.Err;
    EXPECT_EQ(WholeFile<Bytes>(dir.Path("mine.bin")), image);
    EXPECT_EQ(WholeFile<Bytes>(board), std::vector<std::uint8_t>(8192, 0x44));
  }
}

/// A second run on the same board memory waits for the first, says so, and
/// then starts from what the first one saved.
TEST_F(Cli, TwoRunsOnOneBoardMemoryFileTakeTurns) {
  const auto image = RandomImage(8192, 12);
  WriteBytes(dir.Path("image.bin"), image);
  Child::Options line_test = Sim();
  line_test.Env.erase("EMULOAD_TRACE");
  line_test.StdinPipe = true;
  Child first({"-test"}, line_test);
  first.ReadUntil([](const std::string& out) { return Mentions(out, "state+address"); });

  Child::Options programming = Sim();
  programming.Env.erase("EMULOAD_TRACE");
  Child second({dir.Path("image.bin"), "-nosound"}, programming);
  const auto waiting_since = std::chrono::steady_clock::now();
  EXPECT_TRUE(second.ReadErrUntil([](const std::string& err) { return Mentions(err, "waiting for the board memory"); },
                                  kPatienceMs))
      << "the second run says what it waits for";
  EXPECT_GE(std::chrono::steady_clock::now() - waiting_since, std::chrono::milliseconds(800))
      << "the notice comes after about a second, not at once";
  EXPECT_FALSE(second.Exited());

  first.WriteInput(std::string(24, 'k'));
  const ChildResult line = first.Finish();
  EXPECT_EQ(line.Code, 0);
  const ChildResult program = second.Finish();
  EXPECT_EQ(program.Code, 0) << program.Err;
  EXPECT_EQ(program.Out, ProgrammingRunOutput(dir.Path("image.bin"), 8192));
  EXPECT_EQ(WholeFile<Bytes>(board), image) << "the programmed image is what stays";
}

/// A closed standard stream is never handed to a file that emuload opens.
TEST_F(Cli, AClosedStandardStreamIsNeverHandedToAFile) {
  const auto image = RandomImage(2000, 13);
  WriteBytes(dir.Path("image.bin"), image);
  Child::Options no_output = Sim();
  no_output.Closed = {1};
  const ChildResult r = RunChild({dir.Path("image.bin"), "-nosound"}, no_output);
  EXPECT_EQ(r.Code, 0);
  EXPECT_TRUE(WholeFile(trace).starts_with("$comment")) << "the console text went into the trace";
  EXPECT_EQ(ReadTrace(trace).size(), 5U + 8192 * 21 + 10);
  EXPECT_EQ(WholeFile<Bytes>(board), Programmed(image));

  // Standard input closed: the line test reads its keys from /dev/null, not
  // from a file opened in its place. Held at the board memory's lock, the
  // run shows what its descriptor 0 is.
  HeldLock held(board);
  ASSERT_TRUE(held.Locked());
  Child::Options no_input = Sim();
  no_input.Closed = {0};
  Child child({"-test"}, no_input);
  ASSERT_TRUE(child.ReadErrUntil([](const std::string& err) { return Mentions(err, "waiting"); }, kPatienceMs));
  EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(child.Pid()) + "/fd/0"), "/dev/null");
  held.Release();
  const ChildResult test = child.Finish();
  EXPECT_EQ(test.Code, 255);
  EXPECT_EQ(test.Out, kBannerLine + "set prg. mode\r\n" + AddressSteps(1) + "^C\r\n");
}

/// The saved memory keeps the old file's mode and owner, and a symlink to
/// it stays a symlink to the saved memory.
TEST_F(Cli, TheMemoryFileKeepsItsModeOwnerAndLink) {
  const auto image = RandomImage(8192, 14);
  WriteBytes(dir.Path("image.bin"), image);
  const std::string real = dir.Path("real.bin");
  WriteBytes(real, std::vector<std::uint8_t>(8192, 0x55));
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(real.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::symlink("real.bin", board.c_str()), 0);
  const ChildResult r = RunChild({dir.Path("image.bin"), "-nosound"}, Sim());
  EXPECT_EQ(r.Code, 0) << r.Err;
  struct stat link_info {};
  ASSERT_EQ(::lstat(board.c_str(), &link_info), 0);
  EXPECT_TRUE(S_ISLNK(link_info.st_mode)) << "the link was replaced by a plain file";
  EXPECT_EQ(WholeFile<Bytes>(real), image);
  struct stat info {};
  ASSERT_EQ(::stat(real.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600U);
  if (root) {
    EXPECT_EQ(info.st_uid, static_cast<uid_t>(kNobody));
    EXPECT_EQ(info.st_gid, static_cast<gid_t>(kNobody));
  }
}

/// A user who may write the memory file but not give the new one its owner
/// (or its group) still saves it, and is told once what was not kept.
TEST_F(CliSystem, AnOwnerThatCannotBeKeptIsSaidOnceAndTheMemoryStillSaved) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to make a file that nobody may write but not own";
  }
  struct Case {
    gid_t Group;          // the memory file's group (its owner is root)
    std::string NotKept;  // what the notice says was not kept
  };
  for (const Case& c : {Case{0, "but its owner and group (uid 0, gid 0) could not be kept: Operation not permitted"},
                        Case{kNobody, "but its owner (uid 0) could not be kept: Operation not permitted"}}) {
    SCOPED_TRACE(c.NotKept);
    const std::string shared = dir.Path("shared-" + std::to_string(c.Group));
    ASSERT_EQ(::chmod(dir.Path("").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string memory = shared + "/board.bin";
    WriteBytes(memory, std::vector<std::uint8_t>(8192, 0x55));
    ASSERT_EQ(::chown(memory.c_str(), 0, c.Group), 0);
    ASSERT_EQ(::chmod(memory.c_str(), 0666), 0);
    Child::Options options;
    options.Env["EMULOAD_PORT"] = "sim:" + memory;
    options.AsNobody = true;
    const ChildResult r = RunChild({"-reset", "-nosound"}, options);
    EXPECT_EQ(r.Code, 0) << r.Err;
    const std::string notice = "emuload: saved the board memory file " + memory + ", " + c.NotKept + "\n";
    EXPECT_EQ(r.Err, notice);
    struct stat info {};
    ASSERT_EQ(::stat(memory.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, static_cast<uid_t>(kNobody)) << "the saved file is the user's own";
    EXPECT_EQ(info.st_gid, c.Group == 0 ? static_cast<gid_t>(kNobody) : c.Group);
    EXPECT_EQ(info.st_mode & 07777, 0666U) << "the mode is kept";
    EXPECT_EQ(WholeFile<Bytes>(memory), std::vector<std::uint8_t>(8192, 0x55)) << "the memory is saved";
  }
}

/// The new memory is written into a file without a name and linked into
/// place only when complete, so a kill during the save leaves nothing.
TEST_F(CliSystem, TheNewMemoryHasNoNameUntilItIsComplete) {
  if (::access("/usr/bin/strace", X_OK) != 0) {
    GTEST_SKIP() << "strace is not installed";
  }
  Child::Options options = Sim();
  options.Env.erase("EMULOAD_TRACE");
  options.Env["ASAN_OPTIONS"] = "detect_leaks=0";  // LeakSanitizer cannot run under ptrace
  const ChildResult r = [&] {
    Child child({"-o", dir.Path("calls.log"), "-e", "trace=openat,linkat,rename", EMULOAD_BINARY, "-reset", "-nosound"},
                options, "/usr/bin/strace");
    return child.Finish();
  }();
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::string calls = WholeFile(dir.Path("calls.log"));
  EXPECT_TRUE(Mentions(calls, "O_TMPFILE")) << calls;
  EXPECT_TRUE(Mentions(calls, "linkat(")) << calls;
  std::istringstream lines(calls);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_FALSE(line.starts_with("openat(") && Mentions(line, "board.bin.")) << "a named temporary file: " << line;
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>({"board.bin", "calls.log"}));
}

/// Runs a slow pass on the board memory `memory`, which could not be saved
/// at the end, and checks that the run stops at the start, before any port
/// write, giving `reason`: a slow pass is never thrown away.
void ExpectUnsavableMemoryEndsTheRunAtOnce(const TempDir& dir, const std::string& memory, bool as_nobody,
                                           const std::string& reason) {
  WriteBytes(dir.Path("image.bin"), RandomImage(8192, 15));
  // The trace where the run may make it, so that the memory is what stops it.
  const std::string traces = dir.Path("traces");
  std::filesystem::create_directory(traces);
  ASSERT_EQ(::chmod(traces.c_str(), 0777), 0);
  const std::string trace = traces + "/t.vcd";
  Child::Options options;
  options.Env["EMULOAD_PORT"] = "sim:" + memory;
  options.Env["EMULOAD_TRACE"] = trace;
  options.AsNobody = as_nobody;
  const auto start = std::chrono::steady_clock::now();
  const ChildResult r = RunChild({dir.Path("image.bin"), "-slow", "-nosound"}, options);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "no slow pass first";
  EXPECT_EQ(r.Code, 1) << memory;
  EXPECT_EQ(r.Out, kBannerLine) << "no port write";
  EXPECT_TRUE(Mentions(r.Err, "cannot open the simulated board's memory file " + memory + ": ")) << r.Err;
  EXPECT_TRUE(Mentions(r.Err, reason)) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(trace));
}

TEST_F(Cli, AMemoryThatCouldNotBeSavedEndsTheRunAtOnce) {
  ExpectUnsavableMemoryEndsTheRunAtOnce(dir, dir.Path("nodir/board.bin"), false, "No such file or directory");
  ExpectUnsavableMemoryEndsTheRunAtOnce(dir, dir.Path(std::string(250, 'm')), false, "no room for the temporary file");
  ExpectUnsavableMemoryEndsTheRunAtOnce(dir, LongPathIn(dir, 4092), false,
                                        "the path leaves no room for the temporary file");
}

TEST_F(CliSystem, AMemoryInAFolderTheUserMayNotWriteEndsTheRunAtOnce) {
  ASSERT_EQ(::mkdir(dir.Path("locked").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(dir.Path("").c_str(), 0755), 0);
  // As nobody, so that even root meets the permission.
  ExpectUnsavableMemoryEndsTheRunAtOnce(dir, dir.Path("locked/board.bin"), true, "Permission denied");
}

/// In a sticky folder that anyone may write, a memory file of another user
/// (root's, mode 0644) cannot be replaced by the save: the run stops at the
/// start, before the pass, and the file stays as it was.
TEST_F(CliSystem, AMemoryFileThatTheUserMayNotReplaceEndsTheRunAtOnce) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run as nobody";
  }
  const std::string sticky = dir.Path("sticky");
  ASSERT_EQ(::mkdir(sticky.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  ASSERT_EQ(::chmod(dir.Path("").c_str(), 0755), 0);
  const std::string memory = sticky + "/board.bin";
  const std::vector<std::uint8_t> kept(8192, 0x42);
  WriteBytes(memory, kept);
  ASSERT_EQ(::chmod(memory.c_str(), 0644), 0);
  ExpectUnsavableMemoryEndsTheRunAtOnce(dir, memory, true,
                                        "belongs to user 0 and " + sticky +
                                            " is a sticky folder of user 0, where only the file's "
                                            "owner or the folder's may replace it");
  EXPECT_EQ(WholeFile<Bytes>(memory), kept);
  // Its owner may replace it.
  ASSERT_EQ(::chown(memory.c_str(), kNobody, kNobody), 0);
  Child::Options options;
  options.Env["EMULOAD_PORT"] = "sim:" + memory;
  options.AsNobody = true;
  const ChildResult r = RunChild({dir.Path("image.bin"), "-nosound"}, options);
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(WholeFile<Bytes>(memory), RandomImage(8192, 15));
}

/// A symlink that another user made in a sticky folder that anyone may
/// write is not followed by a run, whatever fs.protected_symlinks says:
/// not to a file that the board's memory would replace (of 8192 bytes or
/// empty), not to one that it would make (a link that points nowhere), and
/// not for the trace. A link of the run's own user there is followed.
TEST_F(CliSystem, ALinkThatAnotherUserMadeInAStickyFolderIsNotFollowed) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to give a link to nobody";
  }
  const std::string sticky = dir.Path("sticky");
  ASSERT_EQ(::mkdir(sticky.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const auto image = RandomImage(8192, 16);
  WriteBytes(dir.Path("image.bin"), image);
  const std::vector<std::uint8_t> full(8192, 0x77);
  WriteBytes(dir.Path("victim.bin"), full);
  WriteBytes(dir.Path("empty.bin"), {});
  struct Case {
    std::string Link;
    std::string Target;
    std::string Variable;  ///< where the link is given
  };
  for (const Case& c :
       {Case{"full", dir.Path("victim.bin"), "EMULOAD_PORT"}, Case{"empty", dir.Path("empty.bin"), "EMULOAD_PORT"},
        Case{"dangling", dir.Path("made.bin"), "EMULOAD_PORT"}, Case{"trace", dir.Path("victim.bin"), "EMULOAD_TRACE"},
        Case{"new-trace", dir.Path("made.vcd"), "EMULOAD_TRACE"}}) {
    SCOPED_TRACE(c.Link);
    const std::string link = sticky + "/" + c.Link;
    ASSERT_EQ(::symlink(c.Target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::lchown(link.c_str(), kNobody, kNobody), 0);
    Child::Options options = Sim();
    options.Env[c.Variable] = c.Variable == "EMULOAD_PORT" ? "sim:" + link : link;
    const ChildResult r = RunChild({dir.Path("image.bin"), "-nosound"}, options);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, kBannerLine) << "no port write";
    std::string refusal = ": the symlink " + link;
    refusal += " (of user " + std::to_string(kNobody) + ") is in ";
    refusal += sticky;
    refusal +=
        ", a sticky folder that anyone may write, and belongs neither to you nor to the folder's owner; it is "
        "not followed";
    EXPECT_TRUE(Mentions(r.Err, refusal)) << r.Err;
    EXPECT_EQ(WholeFile<Bytes>(dir.Path("victim.bin")), full);
    EXPECT_EQ(WholeFile<Bytes>(dir.Path("empty.bin")), Bytes{});
    EXPECT_FALSE(std::filesystem::exists(dir.Path("made.bin")));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("made.vcd")));
  }
  const std::string own = sticky + "/own";
  ASSERT_EQ(::symlink(dir.Path("mine.bin").c_str(), own.c_str()), 0);
  Child::Options options = Sim();
  options.Env["EMULOAD_PORT"] = "sim:" + own;
  const ChildResult r = RunChild({dir.Path("image.bin"), "-nosound"}, options);
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(WholeFile<Bytes>(dir.Path("mine.bin")), image) << "the user's own link is followed";
}

/// Ctrl-\ ends a run as a break does: the memory saved, the trace whole.
TEST_F(Cli, QuitEndsTheLineTestAsABreak) {
  Child::Options options = Sim();
  options.StdinPipe = true;
  Child child({"-test"}, options);
  child.ReadUntil([](const std::string& out) { return Mentions(out, "state+address"); });
  child.WriteInput("kk");
  child.ReadUntil([](const std::string& out) { return Mentions(out, "00000100\r\nstate+address: 01100000\r\n"); });
  child.Signal(SIGQUIT);
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 255);
  EXPECT_EQ(r.Signal, 0);
  EXPECT_TRUE(r.Out.ends_with("^C\r\n")) << r.Out;
  EXPECT_EQ(WholeFile<Bytes>(board), std::vector<std::uint8_t>(8192, 0xFF)) << "the memory is saved";
  EXPECT_TRUE(WholeFile(trace).ends_with("\n"));
  EXPECT_FALSE(ReadTrace(trace).empty());
}

/// Direct I/O writes only to parallel ports, whoever starts it.
TEST_F(CliSystem, DirectIoRefusesABaseThatIsNotAParallelPort) {
  const std::string setuid = SetuidCopy();
  for (const std::string& binary : {std::string(EMULOAD_BINARY), setuid}) {
    if (binary.empty()) {
      continue;
    }
    for (const char* base : {"io:0x3F8", "io:0x0", "io:0x60"}) {
      Child::Options options;
      options.Env["EMULOAD_PORT"] = base;
      options.AsNobody = true;
      Child child({"-reset"}, options, binary);
      const ChildResult r = child.Finish();
      EXPECT_EQ(r.Code, 1) << base;
      EXPECT_EQ(r.Out, kBannerLine);
      EXPECT_TRUE(Mentions(r.Err,
                           "not a parallel port; direct I/O writes only at the standard bases 0x378, 0x278 and "
                           "0x3BC"))
          << r.Err;
    }
  }
}

/// Started setuid, a device path is opened with the user's own rights: a
/// file the user may not see gives the same answer whether it exists or not.
TEST_F(CliSystem, StartedSetuidADevicePathIsOpenedWithTheUsersRights) {
  const std::string setuid = SetuidCopy();
  if (setuid.empty()) {
    GTEST_SKIP() << "needs root and a temporary directory without nosuid for a setuid copy";
  }
  ASSERT_EQ(::mkdir(dir.Path("private").c_str(), 0700), 0);
  { std::ofstream(dir.Path("private/secret.txt")) << "secret"; }
  std::vector<std::string> reasons;
  for (const std::string& path : {dir.Path("private/secret.txt"), dir.Path("private/none")}) {
    Child::Options options;
    options.Env["EMULOAD_PORT"] = path;
    options.AsNobody = true;
    Child child({"-reset"}, options, setuid);
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.Code, 1);
    const std::string first_line = r.Err.substr(0, r.Err.find('\n'));
    reasons.push_back(first_line.substr(first_line.find(path + ": ") + path.size() + 2));
  }
  EXPECT_EQ(reasons[0], "Permission denied (add yourself to the lp group: sudo adduser $USER lp, then log in again)");
  EXPECT_EQ(reasons[0], reasons[1]);
}

/// Holds a port's lock as another run would: a write lock of an open file
/// description, on a descriptor open for writing.
class HeldPortLock {
 public:
  explicit HeldPortLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    locked_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &whole) == 0;
  }
  HeldPortLock(const HeldPortLock&) = delete;
  HeldPortLock& operator=(const HeldPortLock&) = delete;
  ~HeldPortLock() { ::close(fd_); }
  [[nodiscard]] bool Locked() const { return locked_; }

 private:
  int fd_;
  bool locked_ = false;
};

/// Every run on one port takes the one lock in /run/emuload (where the port
/// has no ppdev node), whatever its environment, says that it waits, and
/// refuses a lock that is not root's own file. A user without the right to
/// the port is refused at once and never reaches the lock.
TEST_F(CliSystem, DirectIoTakesOneLockWhateverTheEnvironment) {
  const std::string lock = "/run/emuload/port-0x278.lock";
  if (::access("/run", W_OK) != 0) {
    GTEST_SKIP() << "/run is not writable here";
  }
  ASSERT_TRUE(port::MakePortLockFolder("/run/emuload"));
  ::unlink(lock.c_str());
  const std::string setuid = SetuidCopy();
  Child::Options options;
  options.Env["EMULOAD_PORT"] = "io:0x278";
  options.Env["TMPDIR"] = dir.Path("");
  options.AsNobody = true;
  {
    HeldPortLock held(lock);
    ASSERT_TRUE(held.Locked());
    if (!setuid.empty()) {
      Child child({"-reset"}, options, setuid);
      // The holder is this test, which the notice names: no run of emuload.
      const std::string notice = "waiting for io:0x278, whose lock is held by process " + std::to_string(::getpid()) +
                                 " (cli_tests), which is not a run of emuload";
      EXPECT_TRUE(child.ReadErrUntil([&notice](const std::string& err) { return Mentions(err, notice); }, kPatienceMs));
      EXPECT_FALSE(child.Exited()) << "the run waits for the port";
      child.Signal(SIGINT);
      const ChildResult r = child.Finish();
      EXPECT_EQ(r.Code, 255) << "Ctrl-C ends the wait as a break";
    }
    Child unprivileged({"-reset"}, options);
    ASSERT_TRUE(unprivileged.WaitForExit(kPatienceMs)) << "a run without the right waits for the lock";
    const ChildResult r = unprivileged.Finish();
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(Mentions(r.Err, "cannot open parallel port io:0x278: ")) << r.Err;
    EXPECT_FALSE(Mentions(r.Err, "waiting")) << r.Err;
  }
  ::unlink(lock.c_str());
  // Without the right to the port, not even the lock file is made.
  EXPECT_EQ(RunChild({"-reset"}, options).Code, 1);
  EXPECT_FALSE(std::filesystem::exists(lock));
  if (setuid.empty()) {
    GTEST_SKIP() << "needs root and a temporary directory without nosuid for a setuid copy";
  }

  // A FIFO, a symlink or a file that others may write in its place is
  // refused at once.
  struct Case {
    std::function<bool()> Make;
    std::string Said;
  };
  for (const Case& c :
       {Case{[&] { return ::mkfifo(lock.c_str(), 0666) == 0; }, "is not a regular file"},
        Case{[&] { return ::symlink(dir.Path("elsewhere").c_str(), lock.c_str()) == 0; }, "is a symbolic link"},
        Case{[&] {
               std::ofstream(lock).put('\n');
               return ::chown(lock.c_str(), kNobody, kNobody) == 0;
             },
             "may be written by others than root (it belongs to user " + std::to_string(kNobody) + ")"}}) {
    ASSERT_TRUE(c.Make()) << c.Said;
    Child child({"-reset"}, options, setuid);
    ASSERT_TRUE(child.WaitForExit(kPatienceMs)) << "the run hangs on a lock that " << c.Said;
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(Mentions(r.Err, c.Said)) << r.Err;
    ::unlink(lock.c_str());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("elsewhere")));
}

}  // namespace
}  // namespace emuload::testing
