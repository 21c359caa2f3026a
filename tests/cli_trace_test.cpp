// Whole-program runs of the trace as it goes into its file: a run that is
// killed keeps what it traced up to its last dot, and a trace that cannot be
// written is told at once while the run goes on.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "cli_fixture.h"
#include "expected_output.h"
#include "vcd_reader.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

constexpr int kPatienceMs = 10'000;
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

/// A trace on a device that takes nothing (/dev/full): the failure is told
/// when it happens, before the line test's first key, and once; the run goes
/// on to its end as usual and then exits 1.
TEST_F(Cli, ATraceThatCannotBeWrittenIsToldAtOnceAndTheRunGoesOn) {
  Child::Options options = Sim();
  options.Env["EMULOAD_TRACE"] = "/dev/full";
  options.StdinPipe = true;
  Child child({"-test"}, options);
  const std::string told = "cannot write trace file /dev/full: No space left on device";
  EXPECT_TRUE(child.ReadErrUntil([&told](const std::string& err) { return Mentions(err, told); }, kPatienceMs))
      << "told while the run waits for its first key";
  EXPECT_FALSE(child.Exited());
  child.WriteInput(std::string(24, 'k'));
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, kLineTestOutput) << "the run went on";
  EXPECT_EQ(Occurrences(r.Err, "trace file"), 1U) << r.Err;
  EXPECT_TRUE(Mentions(r.Err, "the run goes on")) << r.Err;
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
