// Whole-program runs of the emuload binary on the simulated board.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "board/sim_board.h"
#include "child_process.h"
#include "cli_fixture.h"
#include "device_walk.h"
#include "expected_output.h"
#include "temp_dir.h"
#include "vcd_reader.h"

namespace emuload::testing {
namespace {

TEST_F(Cli, NoArgumentNeverOpensThePort) {
  const ChildResult r = RunChild({}, Sim());
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, kBannerLine + "Requared command line parameter\a\r\n");
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << "no board memory, no trace";
}

TEST_F(Cli, ResetRunsWriteExactlyTheOpeningAndTheClosing) {
  for (const auto& args : {std::vector<std::string>{"-reset", "-nosound"}, std::vector<std::string>{"-RESET", "-Slow"},
                           std::vector<std::string>{"-reset", "junk", "-NOSOUND", "-nosound"}}) {
    const ChildResult r = RunChild(args, Sim());
    EXPECT_EQ(r.Code, 0) << args[1];
    EXPECT_EQ(r.Out, kResetRunOutput);
    // A word that no run takes is passed over and named.
    EXPECT_EQ(r.Err, args[1] == "junk" ? "emuload: unknown word 'junk' passed over\n" : "");
    const auto traced = ReadTrace(trace);
    const std::vector<std::pair<bool, int>> expected = {{false, 0x05}, {true, 0x60},  {false, 0x0D}, {false, 0x05},
                                                        {false, 0x04}, {false, 0x05}, {true, 0x00},  {false, 0x07},
                                                        {false, 0x05}, {true, 0x00},  {false, 0x01}, {false, 0x05},
                                                        {true, 0x60},  {false, 0x0D}, {false, 0x05}};
    ASSERT_EQ(traced.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(traced[i].IsData, expected[i].first) << i;
      EXPECT_EQ(traced[i].Value, expected[i].second) << i;
    }
    EXPECT_EQ(WholeFile<Bytes>(board), std::vector<std::uint8_t>(8192, 0xFF)) << "a reset stores nothing";
  }
}

TEST_F(Cli, SlowResetHoldsEveryStrobeOfTheClosingForAMillisecond) {
  const ChildResult r = RunChild({"-reset", "-slow", "-nosound"}, Sim());
  ASSERT_EQ(r.Code, 0);
  const auto traced = ReadTrace(trace);
  ASSERT_EQ(traced.size(), 15U);
  EXPECT_LT(traced[4].TimeNs - traced[3].TimeNs, 1'000'000U) << "the opening runs without waits";
  EXPECT_GE(traced[6].TimeNs - traced[5].TimeNs, 1'000'000U) << "the mode switch waits";
  for (const std::size_t active : {7U, 10U, 13U}) {
    EXPECT_GE(traced[active + 1].TimeNs - traced[active].TimeNs, 1'000'000U) << active;
  }
}

TEST_F(Cli, AProgrammingRunStoresTheImageAndTheTraceShowsEveryWrite) {
  const auto image = RandomImage(3000, 1);
  WriteBytes(dir.Path("image.bin"), image);
  const ChildResult r = RunChild({dir.Path("image.bin"), "-nosound"}, Sim());
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, ProgrammingRunOutput(dir.Path("image.bin"), 3000));
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(WholeFile<Bytes>(board), Programmed(image));

  // The trace, fed back into a board model, programs the same memory.
  const auto traced = ReadTrace(trace);
  ASSERT_EQ(traced.size(), 5U + 8192 * 21 + 10);
  board::SimBoard model;
  for (const TracedWrite& w : traced) {
    model.Write(w.IsData ? link::PortRegister::Data : link::PortRegister::Control, w.Value);
  }
  EXPECT_EQ(std::vector<std::uint8_t>(model.memory().begin(), model.memory().end()), Programmed(image));
  EXPECT_EQ(model.violations().Total(), 0U);
  // The first store is the worked example's shape: data, address 8191, cycle.
  EXPECT_EQ(traced[5].Value, 0);  // image byte 8191 is past the file's end
  EXPECT_EQ(traced[8].Value, 0xFF);
  EXPECT_EQ(traced[11].Value, 0x7F);
}

struct FileCase {
  const char* Label;
  std::size_t Size;
  unsigned Count;
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.Label; }

class CliFiles : public Cli, public ::testing::WithParamInterface<FileCase> {};

TEST_P(CliFiles, EachSizeOfImageIsStoredWithItsCount) {
  const FileCase& c = GetParam();
  const auto image = RandomImage(c.Size, static_cast<unsigned>(c.Size));
  const std::string name = dir.Path("my image \xc3\xa4.bin");  // a blank and a non-ASCII letter
  WriteBytes(name, image);
  const ChildResult r = RunChild({name, "-nosound"}, Sim());
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, ProgrammingRunOutput(name, c.Count));
  EXPECT_EQ(WholeFile<Bytes>(board), Programmed(image));
}

INSTANTIATE_TEST_SUITE_P(Sizes, CliFiles,
                         ::testing::Values(FileCase{"empty", 0, 0}, FileCase{"one", 1, 1},
                                           FileCase{"partial", 3000, 3000}, FileCase{"whole", 8192, 8192},
                                           FileCase{"longer", 10000, 8192}),
                         [](const auto& info) { return std::string(info.param.Label); });

TEST_F(Cli, AnImageFromStandardInputIsReadToItsEnd) {
  const auto image = RandomImage(5000, 7);
  WriteBytes(dir.Path("image.bin"), image);
  Child::Options from_stdin = Sim();
  from_stdin.StdinPath = dir.Path("image.bin");
  const ChildResult r = RunChild({"/dev/stdin", "-nosound"}, from_stdin);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, ProgrammingRunOutput("/dev/stdin", 5000));
  EXPECT_EQ(WholeFile<Bytes>(board), Programmed(image));
}

/// Runs a programming run of `name` on a simulated board without memory
/// file or trace and checks that it halts because the file cannot be opened.
void ExpectCannotOpen(const std::string& name, bool as_nobody) {
  Child::Options options;
  options.Env["EMULOAD_PORT"] = "sim";
  options.AsNobody = as_nobody;
  const ChildResult r = RunChild({name}, options);
  EXPECT_EQ(r.Code, 2) << name;
  EXPECT_EQ(r.Out, HaltedRunOutput(name, "can't open file"));
}

TEST_F(Cli, FilesThatCannotBeOpenedTakeTheHaltPath) {
  for (const std::string& name : {dir.Path("missing.bin"), dir.Path("")}) {
    ExpectCannotOpen(name, false);
  }
  // The refused run makes no board memory file, and the board is left in read mode.
  const ChildResult r = RunChild({dir.Path("missing.bin")}, Sim());
  EXPECT_EQ(r.Code, 2);
  EXPECT_FALSE(std::filesystem::exists(board));
  const auto traced = ReadTrace(trace);
  ASSERT_FALSE(traced.empty());
  EXPECT_EQ(traced.back().Value, 0x05) << "back in read mode";
}

TEST_F(CliSystem, AFileTheUserMayNotReadTakesTheHaltPath) {
  WriteBytes(dir.Path("secret.bin"), {1, 2, 3});
  ::chmod(dir.Path("secret.bin").c_str(), 0);
  ::chmod(dir.Path("").c_str(), 0755);
  ExpectCannotOpen(dir.Path("secret.bin"), true);  // as nobody, so that even root meets the permission
}

TEST_F(Cli, RecordFilesAreDecodedAndABadOneHaltsLikeAFileThatCannotBeOpened) {
  const std::string good = dir.Path("good.hex");
  { std::ofstream(good) << ":020000040000FA\r\n:03100000AABBCCBC\r\n:0400000500001234B1\r\n:00000001FF\r\n"; }
  const ChildResult r = RunChild({good, "-nosound"}, Sim());
  EXPECT_EQ(r.Code, 0);
  std::string expected = ProgrammingRunOutput(good, 3);
  expected.replace(expected.find(" bytes\r\n"), 8, " bytes (Intel HEX, 0x1000-0x1002)\r\n");
  EXPECT_EQ(r.Out, expected);
  std::vector<std::uint8_t> memory(8192, 0);
  memory[0x1000] = 0xAA;
  memory[0x1001] = 0xBB;
  memory[0x1002] = 0xCC;
  EXPECT_EQ(WholeFile<Bytes>(board), memory);

  WriteBytes(board, std::vector<std::uint8_t>(8192, 0x77));
  const std::string bad = dir.Path("bad.s19");
  { std::ofstream(bad) << "S1060000010203F3\nS1060003010203F9\nS9030000FC\n"; }
  const ChildResult b = RunChild({bad}, Sim());
  EXPECT_EQ(b.Code, 2);
  EXPECT_EQ(b.Out, HaltedRunOutput(bad, "bad S-record file, line 2: wrong checksum 0xF9, the record needs 0xF0"));
  EXPECT_EQ(WholeFile<Bytes>(board), std::vector<std::uint8_t>(8192, 0x77)) << "nothing is stored";
}

TEST_F(Cli, AReadThatFailsAfterAGoodOpenIsAFatalErrorInReadMode) {
  const std::string image = dir.Path("damaged.eio");
  WriteBytes(image, RandomImage(3000, 2));
  Child::Options options = Sim();
  PreloadReadFaults(options);
  const ChildResult r = RunChild({image}, options);
  EXPECT_EQ(r.Code, 5);
  EXPECT_EQ(r.Out, kBannerLine + "set prg. mode\r\nopen binary file '" + image +
                       "'\r\nset read mode\r\n"
                       "Runtime error 005 at 0001:0120.\r\n");
  EXPECT_FALSE(std::filesystem::exists(board)) << "the refused run makes no board memory file";
  const auto traced = ReadTrace(trace);
  ASSERT_FALSE(traced.empty());
  EXPECT_EQ(traced.back().Value, 0x05) << "back in read mode: the target is let go";
}

TEST_F(Cli, ABreakDuringThePassEndsAtTheNextDot) {
  WriteBytes(board, std::vector<std::uint8_t>(8192, 0x11));
  const auto image = RandomImage(8192, 3);
  WriteBytes(dir.Path("image.bin"), image);
  Child child({dir.Path("image.bin"), "-slow"}, Sim());
  child.ReadUntil([](const std::string& out) { return out.ends_with("8K programming."); });
  child.Signal(SIGINT);
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 255);
  // The signal may land while the first dot is still being written: the
  // break then follows that dot, else the next one.
  const bool after_first = r.Out.ends_with("8K programming.^C\r\n");
  ASSERT_TRUE(after_first || r.Out.ends_with("8K programming..^C\r\n")) << r.Out;
  // Stored from 8191 down to the last dot's address; the old contents below.
  const auto memory = WholeFile<Bytes>(board);
  ASSERT_EQ(memory.size(), 8192U);
  const std::size_t dot = after_first ? 8160 : 8160 - 255;
  for (std::size_t a = 0; a < 8192; ++a) {
    ASSERT_EQ(memory[a], a >= dot ? image[a] : 0x11) << a;
  }
  // Standard error says where the pass stopped, in board addresses, and
  // what the board holds: what the memory file shows.
  // A user who may not raise the pass's scheduling is told so first, as
  // in every slow pass; the report follows.
  const std::string stopped = after_first ? "0x1FE0" : "0x1EE1";
  std::string err = r.Err;
  const std::string refused = "emuload: real-time scheduling refused: ";
  if (err.starts_with(refused)) {
    err.erase(0, err.find('\n') + 1);
  }
  EXPECT_EQ(err, "emuload: stopped at " + stopped + ": the simulated board holds the image from 0x1FFF down to " +
                     stopped +
                     ", below that what it held before (a sim:FILE memory is saved so); a new run "
                     "programs it whole\n");
  // The target stays held while its image is half-written.
  const auto traced = ReadTrace(trace);
  ASSERT_FALSE(traced.empty());
  constexpr std::uint8_t kModeLine = 0x01;  // set in read mode
  const auto last_control =
      std::find_if(traced.rbegin(), traced.rend(), [](const TracedWrite& w) { return !w.IsData; });
  ASSERT_NE(last_control, traced.rend());
  EXPECT_EQ(last_control->Value & kModeLine, 0) << "still in programming mode";
}

/// How often `part` occurs in `text`.
std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

/// A user without real-time rights is told once, on standard error and
/// before the programming line, that a slow pass may stretch, and how to
/// allow it; a fast pass says nothing, nor does a slow one that runs real-time.
TEST_F(CliSystem, WithoutRealTimeASlowPassSaysSoOnceAndAFastPassNever) {
  rlimit rtprio{};
  if (::geteuid() != 0 || ::getrlimit(RLIMIT_RTPRIO, &rtprio) != 0 || rtprio.rlim_cur != 0) {
    GTEST_SKIP() << "needs root, whose runs as nobody may not have real-time scheduling (RLIMIT_RTPRIO 0)";
  }
  ::chmod(dir.Path("").c_str(), 0755);
  WriteBytes(dir.Path("image.bin"), RandomImage(8192, 29));
  const std::string notice = "emuload: real-time scheduling refused: a slow pass may stretch on a busy machine";
  const auto slow_pass_until_first_dot = [&](bool as_nobody) {
    Child::Options options;
    options.Env["EMULOAD_PORT"] = "sim";  // no memory file: nobody may not write here
    options.AsNobody = as_nobody;
    Child child({dir.Path("image.bin"), "-slow", "-nosound"}, options);
    child.ReadUntil([](const std::string& out) { return out.ends_with("8K programming."); });
    child.Signal(SIGINT);
    return child.Finish();
  };
  const ChildResult refused = slow_pass_until_first_dot(true);
  EXPECT_EQ(refused.Code, 255);
  EXPECT_EQ(Occurrences(refused.Err, notice), 1U) << refused.Err;
  EXPECT_EQ(Occurrences(refused.Err, "add the line 'USER - rtprio 1' to /etc/security/limits.d/emuload.conf"), 1U)
      << refused.Err;
  // One line, and after it only the break's report.
  const std::string report = "emuload: stopped at 0x";
  const std::size_t report_at = refused.Err.find(report);
  ASSERT_NE(report_at, std::string::npos) << refused.Err;
  EXPECT_TRUE(refused.Err.substr(0, report_at).ends_with("log in again\n")) << refused.Err;
  EXPECT_EQ(Occurrences(refused.Err, "\n"), 2U) << refused.Err;

  const ChildResult real_time = slow_pass_until_first_dot(false);
  EXPECT_EQ(real_time.Code, 255);
  EXPECT_TRUE(real_time.Err.starts_with(report)) << "root runs real-time: " << real_time.Err;
  EXPECT_EQ(Occurrences(real_time.Err, "\n"), 1U) << "root runs real-time: " << real_time.Err;

  Child::Options options;
  options.Env["EMULOAD_PORT"] = "sim";
  options.AsNobody = true;
  const ChildResult fast = RunChild({dir.Path("image.bin"), "-nosound"}, options);
  EXPECT_EQ(fast.Code, 0);
  EXPECT_EQ(fast.Err, "") << "a fast pass says nothing";
}

TEST_F(Cli, TerminationSignalsEndTheRunAsABreakDoes) {
  for (const int signal_number : {SIGTERM, SIGHUP, SIGQUIT}) {
    Child child({"-reset", "-slow"}, Sim());
    child.ReadUntil([](const std::string& out) { return out.ends_with("reseting emulator & MCS\r\n"); });
    child.Signal(signal_number);
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.Code, 255) << signal_number;
    // Taken at the output under way when the signal came, or at the next.
    EXPECT_TRUE(r.Out.ends_with("MCS\r\nset read mode\r\n^C\r\n") || r.Out.ends_with("MCS\r\n^C\r\n")) << r.Out;
    EXPECT_EQ(r.Out.find("All done"), std::string::npos);
  }
}

TEST_F(Cli, AClosedOutputPipeDoesNotStopTheRun) {
  const auto image = RandomImage(8192, 5);
  WriteBytes(dir.Path("image.bin"), image);
  Child child({dir.Path("image.bin"), "-nosound"}, Sim());
  child.ReadUntil([](const std::string& out) { return out.find("8K programming") != std::string::npos; });
  child.CloseOut();
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Signal, 0);
  EXPECT_EQ(WholeFile<Bytes>(board), Programmed(image));
}

TEST_F(Cli, AFullDiskOnStandardOutputDoesNotStopTheRun) {
  const auto image = RandomImage(4000, 9);
  WriteBytes(dir.Path("image.bin"), image);
  Child::Options options = Sim();
  options.StdoutPath = "/dev/full";
  const ChildResult r = RunChild({dir.Path("image.bin"), "-nosound"}, options);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(WholeFile<Bytes>(board), Programmed(image));
}

TEST_F(CliSystem, DirectPortIoWithoutTheRightIsReportedWithItsReason) {
  // Run as nobody, so ioperm is refused: the test never writes to real ports.
  // (0x3BC: the other direct-I/O tests hold the lock of 0x278.)
  Child::Options options;
  options.Env["EMULOAD_PORT"] = "io:0x3BC";
  options.AsNobody = true;
  const ChildResult r = RunChild({"-reset"}, options);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, kBannerLine);
  // Refused for want of the right, or (in a container) by the system itself.
  const std::string advice =
      "\nemuload: -port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port\n";
  const std::string for_want_of_right =
      "emuload: cannot open parallel port io:0x3BC: Operation not permitted (direct I/O needs root or the "
      "CAP_SYS_RAWIO capability (sudo); the port's /dev/parportN through ppdev needs neither)" +
      advice;
  const std::string by_the_system =
      "emuload: cannot open parallel port io:0x3BC: Function not implemented (this system gives no program direct "
      "port I/O (a container, or a kernel built without it); the port's /dev/parportN through ppdev serves instead)" +
      advice;
  EXPECT_TRUE(r.Err == for_want_of_right || r.Err == by_the_system) << r.Err;
}

TEST_F(Cli, AUsbAdapterThatIsNotThereIsReportedWithWhatWasLookedFor) {
  struct Case {
    std::string Setting;
    std::string FirstLine;
  };
  for (const Case& c :
       {Case{"ftdi",
             "cannot open USB adapter ftdi: no FT232H (USB 0403:6014) or FT2232H (USB 0403:6010) adapter found"},
        Case{"FTDI@B",
             "cannot open USB adapter ftdi@B: no FT232H (USB 0403:6014) or FT2232H (USB 0403:6010) adapter "
             "found"},
        Case{"ftdi:s:0x0403:0x6014:NOSUCH@B",
             "cannot open USB adapter ftdi:s:0x0403:0x6014:NOSUCH@B: no adapter found that matches "
             "s:0x0403:0x6014:NOSUCH"}}) {
    Child::Options options;
    options.Env["EMULOAD_PORT"] = c.Setting;
    const ChildResult r = RunChild({"-reset"}, options);
    EXPECT_EQ(r.Code, 1) << c.Setting;
    EXPECT_EQ(r.Out, kBannerLine);
    EXPECT_EQ(r.Err,
              "emuload: " + c.FirstLine +
                  "\nemuload: -port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port\n");
  }
}

/// A port setting that cannot be used, and what standard error says of it.
struct UnusablePort {
  std::string Setting;
  std::string Err;
};

/// A path that is no port, a word that is none, and a memory file of the
/// simulated board that `small` (3 bytes) cannot be.
std::vector<UnusablePort> UnusablePorts(const std::string& small) {
  return {
      {"/nonexistent/parport0",
       "emuload: cannot open parallel port /nonexistent/parport0: No such file or directory (load the "
       "parallel port drivers: sudo modprobe parport_pc ppdev)\n"
       "emuload: -port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port\n"},
      // The forms of every device of the program's table.
      {"bogus", "emuload: cannot use port bogus: " + PortMustBe(port::TheDevices()) + "\n"},
      {"SIM:" + small,
       "emuload: cannot open the simulated board's memory file " + small + ": holds 3 bytes, not 8192\n"},
  };
}

TEST_F(Cli, APortThatCannotBeOpenedIsReportedAndNothingElseIsWritten) {
  WriteBytes(dir.Path("small.bin"), {1, 2, 3});
  for (const UnusablePort& c : UnusablePorts(dir.Path("small.bin"))) {
    Child::Options options;
    options.Env["EMULOAD_PORT"] = c.Setting;
    const ChildResult r = RunChild({"-reset"}, options);
    EXPECT_EQ(r.Code, 1) << c.Setting;
    EXPECT_EQ(r.Out, kBannerLine);
    EXPECT_EQ(r.Err, c.Err);
  }
  EXPECT_EQ(WholeFile<Bytes>(dir.Path("small.bin")), (std::vector<std::uint8_t>{1, 2, 3})) << "left untouched";
}

/// The port is opened before the image: a programming run on a port that
/// cannot be used ends there, and never opens its image, here a FIFO that
/// nobody writes, whose read would wait.
TEST_F(Cli, AProgrammingRunOnAPortThatCannotBeOpenedNeverOpensItsImage) {
  constexpr int kPatienceMs = 10'000;
  WriteBytes(dir.Path("small.bin"), {1, 2, 3});
  const std::string fifo = dir.Path("fw.bin");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int opens = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(opens, 0);
  ASSERT_GE(::inotify_add_watch(opens, fifo.c_str(), IN_OPEN), 0);
  for (const UnusablePort& c : UnusablePorts(dir.Path("small.bin"))) {
    Child child({fifo, "-nosound", "-port=" + c.Setting}, {});
    if (!child.WaitForExit(kPatienceMs)) {
      ADD_FAILURE() << c.Setting << ": the run waits on its image";
      continue;
    }
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.Code, 1) << c.Setting;
    EXPECT_EQ(r.Out, kBannerLine) << c.Setting;
    EXPECT_EQ(r.Err, c.Err);
    alignas(inotify_event) char events[4096];
    EXPECT_LT(::read(opens, events, sizeof events), 0) << c.Setting << ": the image was opened";
  }
  ::close(opens);
}

TEST_F(Cli, APpdevNodeThatTheUserMayNotOpenNamesTheLpGroup) {
  // A ppdev node of its own (major number 99), which only root may make.
  if (::mknod(dir.Path("parport7").c_str(), S_IFCHR, makedev(99, 7)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  ::chmod(dir.Path("").c_str(), 0755);
  Child::Options options;
  options.Env["EMULOAD_PORT"] = dir.Path("parport7");
  options.AsNobody = true;  // so that even root meets the permission
  const ChildResult r = RunChild({"-reset"}, options);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, kBannerLine);
  EXPECT_EQ(r.Err, "emuload: cannot open parallel port " + dir.Path("parport7") +
                       ": Permission denied (add yourself to the lp group: sudo adduser $USER lp, then log in again)\n"
                       "emuload: -port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port\n");
}

TEST_F(Cli, TheLineTestTakesOneKeyPerStepFromAPipe) {
  Child::Options keys = Sim();
  keys.StdinData = std::string(24, '0');
  const ChildResult r = RunChild({"-test", "-slow"}, keys);
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Out, kLineTestOutput);
  EXPECT_EQ(WholeFile<Bytes>(board), std::vector<std::uint8_t>(8192, 0xFF));

  Child::Options few = Sim();
  few.StdinData = std::string(3, 'k');
  const ChildResult short_input = RunChild({"-test"}, few);
  EXPECT_EQ(short_input.Code, 255);
  EXPECT_EQ(short_input.Out, kBannerLine + "set prg. mode\r\n" + AddressSteps(4) + "^C\r\n");

  const ChildResult none = RunChild({"-test"}, Sim());  // standard input is /dev/null
  EXPECT_EQ(none.Code, 255);
  EXPECT_EQ(none.Out, kBannerLine + "set prg. mode\r\n" + AddressSteps(1) + "^C\r\n");
}

TEST_F(CliSystem, StartedSetuidItReadsTheImageWithTheUsersOwnRights) {
  const std::string copy = SetuidCopy();
  if (copy.empty()) {
    GTEST_SKIP() << "needs root and a temporary directory without nosuid for a setuid copy";
  }
  WriteBytes(dir.Path("root-only.bin"), {1, 2, 3});
  ASSERT_EQ(::chmod(dir.Path("root-only.bin").c_str(), 0600), 0);

  Child::Options options;
  options.Env["EMULOAD_PORT"] = "sim";
  options.AsNobody = true;
  const ChildResult r = [&] {
    Child child({dir.Path("root-only.bin"), "-nosound"}, options, copy);
    return child.Finish();
  }();
  EXPECT_EQ(r.Code, 2) << r.Out << r.Err;
  EXPECT_NE(r.Out.find("can't open file"), std::string::npos) << r.Out;
}

}  // namespace
}  // namespace emuload::testing
