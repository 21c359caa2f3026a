// Whole-program runs of the trace as it goes into its file: a run that is
// killed keeps what it traced up to its last dot, and a trace that cannot be
// written is told at once while the run goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "child_process.h"
#include "cli_fixture.h"
#include "expected_output.h"
#include "vcd_reader.h"
#include "whole_file.h"
#include "write_watch.h"

namespace emuload::testing {
namespace {

constexpr int kPatienceMs = 10'000;
/// The least room a pipe can be given: one page.
constexpr int kFifoRoom = 4096;
/// The opening's writes (the link's four and the switch to programming mode).
constexpr std::size_t kOpeningWrites = 5;
constexpr std::size_t kWritesPerStore = 21;
constexpr unsigned kTopAddress = 8191;
constexpr unsigned kDotEvery = 255;

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

/// The stores made before the `dots`-th dot: from 8191 down to the
/// `dots`-th address divisible by 255.
std::size_t StoresBeforeDot(std::size_t dots) {
  const unsigned first_dot_address = kTopAddress / kDotEvery * kDotEvery;
  return kTopAddress - (first_dot_address - (dots - 1) * kDotEvery) + 1;
}

/// SIGKILL in the middle of a slow pass leaves a trace that a reader takes
/// and that holds every store up to the last dot the run printed.
TEST_F(Cli, AKilledSlowPassLeavesItsTraceUpToTheLastDot) {
  const auto image = RandomImage(8192, 41);
  WriteBytes(dir.Path("image.bin"), image);
  Child child({dir.Path("image.bin"), "-slow", "-nosound"}, Sim());
  constexpr std::size_t kDotsSeen = 2;
  child.ReadUntil([](const std::string& out) {
    const std::size_t pass = out.find("8K programming");
    return pass != std::string::npos && std::count(out.begin() + static_cast<std::ptrdiff_t>(pass), out.end(), '.') >=
                                            static_cast<std::ptrdiff_t>(kDotsSeen);
  });
  child.Signal(SIGKILL);
  const ChildResult r = child.Finish();
  ASSERT_EQ(r.Signal, SIGKILL) << "the run was still going: " << r.Out;

  const std::vector<TracedWrite> traced = ReadTrace(trace);
  const std::size_t stores = StoresBeforeDot(kDotsSeen);
  ASSERT_GE(traced.size(), kOpeningWrites + stores * kWritesPerStore) << "the trace ends before the last dot";
  EXPECT_LT(traced.size(), kOpeningWrites + 8192 * kWritesPerStore) << "the pass was cut short";
  for (std::size_t store = 0; store < stores; ++store) {
    const TracedWrite& data = traced[kOpeningWrites + store * kWritesPerStore];
    ASSERT_TRUE(data.IsData) << store;
    ASSERT_EQ(data.Value, image[kTopAddress - store]) << "store " << store;
  }
  for (std::size_t i = 1; i < traced.size(); ++i) {
    ASSERT_GT(traced[i].TimeNs, traced[i - 1].TimeNs) << i;
  }
}

/// A trace into a FIFO whose reader goes away takes no more writes: the
/// failure is told when it happens, while the line test waits for its next
/// key, and once; the run goes on to its end as usual and then exits 1.
TEST_F(Cli, ATraceThatCannotBeWrittenIsToldAtOnceAndTheRunGoesOn) {
  const std::string fifo = dir.Path("trace.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Child::Options options = Sim();
  options.Env["EMULOAD_TRACE"] = fifo;
  options.StdinPipe = true;
  Child child({"-test"}, options);
  child.ReadUntil([](const std::string& out) { return Mentions(out, "set address:   00000000 00000001\r\n"); });
  ::close(reader);
  child.WriteInput("k");
  const std::string told = "cannot write trace file " + fifo + ": Broken pipe";
  EXPECT_TRUE(child.ReadErrUntil([&told](const std::string& err) { return Mentions(err, told); }, kPatienceMs))
      << "told while the run waits for its next key";
  EXPECT_FALSE(child.Exited());
  child.WriteInput(std::string(23, 'k'));
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, kLineTestOutput) << "the run went on";
  EXPECT_EQ(Occurrences(r.Err, "trace file"), 1U) << r.Err;
  EXPECT_TRUE(Mentions(r.Err, "the run goes on")) << r.Err;
}

/// A trace goes into a regular file, /dev/null or a FIFO that a reader
/// holds; anything else is refused before the port is touched, saying what
/// it is (a "regular file" of procfs or sysfs too, whose writes set the
/// kernel's values), and a terminal or a serial port is never opened for writing (its
/// open raises a serial port's modem lines; a terminal that nobody reads
/// stalled the pass). A FIFO without a reader is refused at once.
TEST_F(Cli, ATraceIsARegularFileDevNullOrAFifoThatIsReadAndNothingElse) {
  const PseudoTerminal terminal;
  ASSERT_FALSE(terminal.Path().empty());
  const std::string fifo = dir.Path("unread.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.Path("folder").c_str(), 0755), 0);
  struct Case {
    std::string Trace;
    std::string Reason;
  };
  const std::string kinds = "; a trace goes into a regular file, /dev/null for none, or a FIFO that a reader holds";
  WriteWatch opens(terminal.Path());
  ASSERT_TRUE(opens.Watching());
  for (const Case& c : {Case{terminal.Path(), "it is a pseudo-terminal" + kinds},
                        Case{"/dev/full", "it is a character device of the mem driver" + kinds},
                        Case{"/proc/self/status", "it is a file of the kernel's procfs" + kinds},
                        Case{dir.Path("folder"), "it is a directory" + kinds},
                        Case{fifo,
                             "it is a FIFO that no one reads yet; start its reader first (a trace never waits "
                             "for one)"}}) {
    SCOPED_TRACE(c.Trace);
    Child::Options options = Sim();
    options.Env["EMULOAD_TRACE"] = c.Trace;
    Child child({"-reset", "-nosound"}, options);
    ASSERT_TRUE(child.WaitForExit(kPatienceMs)) << "the run waits on its trace";
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, kBannerLine) << "the port is not touched";
    EXPECT_EQ(r.Err, "emuload: cannot open trace file " + c.Trace + ": " + c.Reason + "\n");
    EXPECT_FALSE(std::filesystem::exists(board)) << "no board memory file made";
  }
  EXPECT_FALSE(opens.Written()) << "the terminal was never opened for writing";
  // The watch sees such an open: this one.
  const int written = ::open(terminal.Path().c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(written, 0);
  ::close(written);
  EXPECT_TRUE(opens.Written());

  for (const std::string& taken : {std::string("/dev/null"), dir.Path("new.vcd")}) {
    Child::Options options = Sim();
    options.Env["EMULOAD_TRACE"] = taken;
    const ChildResult r = RunChild({"-reset", "-nosound"}, options);
    EXPECT_EQ(r.Code, 0) << taken << ": " << r.Err;
    EXPECT_EQ(r.Out, kResetRunOutput) << taken;
  }
  EXPECT_FALSE(ReadTrace(dir.Path("new.vcd")).empty());
}

/// A FIFO that a reader holds takes the trace, every write of it; a reader
/// that takes nothing stops the trace after a second, and the pass goes on
/// to its end.
TEST_F(Cli, AFifoTraceIsWrittenWhileItsReaderReadsAndNeverHoldsTheRunUp) {
  const std::string fifo = dir.Path("trace.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto image = RandomImage(8192, 43);
  WriteBytes(dir.Path("image.bin"), image);
  Child::Options options = Sim();
  options.Env["EMULOAD_TRACE"] = fifo;
  {
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::string read;
    std::thread drain([&read, reader] {
      char buffer[65536];
      for (;;) {
        pollfd ready{reader, POLLIN, 0};
        if (::poll(&ready, 1, kPatienceMs) != 1) {
          return;
        }
        const ssize_t got = ::read(reader, buffer, sizeof buffer);
        if (got == 0) {
          return;  // the run closed its end
        }
        if (got > 0) {
          read.append(buffer, static_cast<std::size_t>(got));
        }
      }
    });
    const ChildResult r = RunChild({dir.Path("image.bin"), "-nosound"}, options);
    drain.join();
    ::close(reader);
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(r.Out, ProgrammingRunOutput(dir.Path("image.bin"), 8192));
    WriteBytes(dir.Path("read.vcd"), std::vector<std::uint8_t>(read.begin(), read.end()));
    EXPECT_EQ(ReadTrace(dir.Path("read.vcd")).size(), kOpeningWrites + 8192 * kWritesPerStore + 10)
        << "every write went through";
  }
  // A reader that reads nothing: the trace stops, and the pass goes on and
  // programs the board whole.
  const int idle = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(idle, 0);
  const ChildResult r = RunChild({dir.Path("image.bin"), "-nosound"}, options);
  ::close(idle);
  EXPECT_EQ(r.Code, 1) << r.Err;
  EXPECT_EQ(r.Out, ProgrammingRunOutput(dir.Path("image.bin"), 8192)) << "the run went on";
  EXPECT_EQ(WholeFile<Bytes>(board), image) << "the pass went on";
  EXPECT_TRUE(Mentions(r.Err, "cannot write trace file " + fifo + ": its reader has taken nothing for a second"))
      << r.Err;
  EXPECT_EQ(Occurrences(r.Err, "trace file"), 1U) << r.Err;
}

/// A break while the trace waits for a FIFO's reader that takes nothing
/// ends a slow pass as any other: the trace stops after its second, and the
/// break is taken.
TEST_F(Cli, ABreakWhileAFifoTraceWaitsForItsReaderEndsTheRun) {
  const std::string fifo = dir.Path("trace.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteBytes(dir.Path("image.bin"), RandomImage(8192, 43));
  Child::Options options = Sim();
  options.Env["EMULOAD_TRACE"] = fifo;
  const int idle = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(idle, 0);
  // One page of room: the first dot's writes (32 stores) are more than it
  // holds, so the trace waits for its reader at the first dot, a quarter of
  // a second into the pass, not at the second, two seconds in.
  ASSERT_GE(::fcntl(idle, F_SETPIPE_SZ, kFifoRoom), kFifoRoom);
  Child child({dir.Path("image.bin"), "-slow", "-nosound"}, options);
  child.ReadUntil([](const std::string& out) { return Mentions(out, "8K programming"); });
  // The header and the opening are in the FIFO before the pass's line:
  // taken, so that what comes next is the first dot's writes, which the
  // trace puts in and then waits on. The break comes while it waits.
  char buffer[kFifoRoom];
  while (::read(idle, buffer, sizeof buffer) > 0) {
  }
  pollfd written{idle, POLLIN, 0};
  EXPECT_EQ(::poll(&written, 1, kPatienceMs), 1) << "the first dot's writes come";
  child.Signal(SIGINT);
  const std::string stopped = "cannot write trace file " + fifo + ": its reader has taken nothing for a second";
  EXPECT_TRUE(child.ReadErrUntil([&stopped](const std::string& err) { return Mentions(err, stopped); }, kPatienceMs));
  child.ReadUntil([](const std::string& out) { return Mentions(out, "8K programming."); });
  ASSERT_TRUE(child.WaitForExit(kPatienceMs)) << "the break ends the run";
  const ChildResult r = child.Finish();
  ::close(idle);
  EXPECT_EQ(r.Code, 255) << r.Err;
  EXPECT_TRUE(r.Out.ends_with("^C\r\n")) << r.Out;
}

/// Whether `line` is a whole line of a trace's body: a time step, a line's
/// level, the unknown levels' block, or an empty line.
bool IsWholeBodyLine(std::string_view line) {
  if (line.empty() || line == "$dumpvars" || line == "$end") {
    return true;
  }
  if (line[0] == '#') {
    return line.size() > 1 && line.find_first_not_of("0123456789", 1) == std::string::npos;
  }
  return line.size() == 2 && (line[0] == '0' || line[0] == '1' || line[0] == 'x') && line[1] >= '!' && line[1] <= ',';
}

/// A FIFO for a run's standard output that holds the run at its end: one
/// page of room, filled beforehand so that the run's lines up to the hold
/// fit and the next one waits for a reader, which never comes. Such a run
/// cannot end before it is killed, however fast it goes.
class OutputHeldAtItsEnd {
 public:
  OutputHeldAtItsEnd(std::string path, const std::string& before_the_hold)
      : path_(std::move(path)), before_the_hold_(before_the_hold) {
    if (::mkfifo(path_.c_str(), 0600) != 0) {
      return;
    }
    reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int room = reader_ < 0 ? -1 : ::fcntl(reader_, F_SETPIPE_SZ, kFifoRoom);
    if (room < 0 || static_cast<std::size_t>(room) <= before_the_hold.size()) {
      return;
    }
    room_ = static_cast<std::size_t>(room);
    // Small writes into a pipe go into the page that holds the last one
    // while they fit there: the run's lines fill it up to its last byte.
    const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    const std::string filler(room_ - before_the_hold.size(), '-');
    ready_ = writer >= 0 && ::write(writer, filler.data(), filler.size()) == static_cast<ssize_t>(filler.size());
    if (writer >= 0) {
      ::close(writer);
    }
  }
  OutputHeldAtItsEnd(const OutputHeldAtItsEnd&) = delete;
  OutputHeldAtItsEnd& operator=(const OutputHeldAtItsEnd&) = delete;
  ~OutputHeldAtItsEnd() {
    if (reader_ >= 0) {
      ::close(reader_);
    }
    ::unlink(path_.c_str());
  }
  [[nodiscard]] bool Ready() const { return ready_; }
  [[nodiscard]] const std::string& Path() const { return path_; }
  /// Whether the run has written every line before the hold: it waits now.
  [[nodiscard]] bool Reached() const {
    int queued = 0;
    return ::ioctl(reader_, FIONREAD, &queued) == 0 && static_cast<std::size_t>(queued) == room_;
  }
  /// What the run wrote: its lines, never one past the hold.
  [[nodiscard]] std::string Written() const {
    std::string bytes;
    char buffer[kFifoRoom];
    for (ssize_t got = 0; (got = ::read(reader_, buffer, sizeof buffer)) > 0;) {
      bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes.substr(std::min(bytes.size(), room_ - before_the_hold_.size()));
  }

 private:
  std::string path_;
  std::string before_the_hold_;
  int reader_ = -1;
  std::size_t room_ = 0;
  bool ready_ = false;
};

/// The size of the file at `path`, as it is now (also while a write into it
/// goes on); -1 while there is none.
std::int64_t FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

/// The whole of the trace at `path`, read in blocks: a killed run's trace
/// is megabytes, and forty of them are read.
std::string TraceText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

/// SIGKILL at any moment of a fast pass leaves a trace of whole lines: the
/// whole header, then whole steps, up to its last write into the file.
TEST_F(Cli, ATraceKilledAtAnyMomentHoldsWholeLinesOnly) {
  const auto image = RandomImage(8192, 44);
  WriteBytes(dir.Path("image.bin"), image);
  const std::string output = ProgrammingRunOutput(dir.Path("image.bin"), 8192);
  const std::string before_done = output.substr(0, output.find("done"));
  // The kills come at points spread over a whole run's trace, as the file
  // grows: the k-th of them once it holds a point of the k-th of as many
  // parts (the first as soon as it is there), however long a run takes on
  // this machine (sanitizers and load included). Its size is read while a
  // write goes on, so a kill comes in the middle of one as often as not.
  ASSERT_EQ(RunChild({dir.Path("image.bin"), "-nosound"}, Sim()).Code, 0);
  const auto whole = static_cast<std::int64_t>(std::filesystem::file_size(trace));
  std::mt19937 random(45);
  constexpr int kKills = 40;
  int cut_short = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    std::filesystem::remove(trace);
    std::filesystem::remove(board);
    const OutputHeldAtItsEnd held(dir.Path("out.fifo"), before_done);
    ASSERT_TRUE(held.Ready());
    Child::Options options = Sim();
    options.StdoutPath = held.Path();
    const std::int64_t at =
        kill == 0 ? 0 : whole * kill / kKills + static_cast<std::int64_t>(random()) % (whole / kKills);
    Child child({dir.Path("image.bin"), "-nosound"}, options);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
    while (FileSize(trace) < at && !held.Reached() && !child.Exited() && std::chrono::steady_clock::now() < deadline) {
      // Read again at once: a sleep would let the write under way end.
    }
    child.Signal(SIGKILL);
    const ChildResult r = child.Finish();
    EXPECT_TRUE(before_done.starts_with(held.Written())) << "kill " << kill << ": the run's lines";
    if (r.Signal != SIGKILL || !std::filesystem::exists(trace)) {
      continue;
    }
    ++cut_short;
    const std::string text = TraceText(trace);
    if (text.empty()) {
      continue;
    }
    ASSERT_TRUE(text.ends_with('\n')) << "kill " << kill << ": the last line is torn";
    constexpr std::string_view kHeaderEnd = "$enddefinitions $end\n";
    const std::size_t body = text.find(kHeaderEnd);
    ASSERT_NE(body, std::string::npos) << "kill " << kill << ": the header is whole";
    const std::string_view lines = std::string_view(text).substr(body + kHeaderEnd.size());
    for (std::size_t start = 0, end = 0; start < lines.size(); start = end + 1) {
      end = std::min(lines.find('\n', start), lines.size());
      const std::string_view line = lines.substr(start, end - start);
      ASSERT_TRUE(IsWholeBodyLine(line)) << "kill " << kill << ": '" << line << "'";
    }
  }
  EXPECT_EQ(cut_short, kKills) << "every kill came while its run went on";
}

/// A small file system mounted for the test, unmounted with it.
class SmallFileSystem {
 public:
  SmallFileSystem(std::string path, const char* size) : path_(std::move(path)) {
    std::filesystem::create_directory(path_);
    const std::string options = std::string("size=") + size;
    mounted_ = ::mount("emuload-test", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  ~SmallFileSystem() {
    if (mounted_) {
      ::umount2(path_.c_str(), MNT_DETACH);
    }
  }
  [[nodiscard]] bool Mounted() const { return mounted_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

/// A trace on a file system of three pages: the header and the opening fit,
/// the first dot's writes fill it. The pass goes on and programs the board;
/// the run says why the trace stopped and exits 1; the trace keeps its start.
TEST_F(CliSystem, ATraceThatFillsItsFileSystemStopsAndTheRunGoesOn) {
  const SmallFileSystem small(dir.Path("small"), "12k");
  if (!small.Mounted()) {
    GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
  }
  const auto image = RandomImage(8192, 42);
  WriteBytes(dir.Path("image.bin"), image);
  Child::Options options = Sim();
  const std::string small_trace = dir.Path("small/trace.vcd");
  options.Env["EMULOAD_TRACE"] = small_trace;
  const ChildResult r = RunChild({dir.Path("image.bin"), "-nosound"}, options);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, ProgrammingRunOutput(dir.Path("image.bin"), 8192));
  EXPECT_EQ(WholeFile<Bytes>(board), image) << "the pass went on";
  EXPECT_TRUE(Mentions(r.Err, "cannot write trace file " + small_trace + ": No space left on device")) << r.Err;
  EXPECT_EQ(Occurrences(r.Err, "trace file"), 1U) << r.Err;
  EXPECT_TRUE(WholeFile(small_trace).starts_with("$comment")) << "the header is kept";
  EXPECT_GE(ReadTrace(small_trace).size(), kOpeningWrites) << "the opening is kept";
}

}  // namespace
}  // namespace emuload::testing
