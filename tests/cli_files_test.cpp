// Whole-program runs where the image and the board memory meet the file
// system: one file for both, images that are no regular file or cannot be
// read, paths at the system's limit, and runs that are refused.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board_saves.h"
#include "child_process.h"
#include "cli_fixture.h"
#include "expected_output.h"
#include "vcd_reader.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

/// Long enough for a run that is not meant to wait to have ended.
constexpr int kPatienceMs = 10'000;

bool Mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// An Intel HEX file of exactly 8192 bytes (the size of a board memory
/// file): 185 records of 16 bytes, one of 14, the end record.
std::string HexFileOf8K() {
  constexpr int kFullRecords = 185;
  constexpr int kLastRecordBytes = 14;
  std::string text;
  const auto record = [&text](unsigned address, int count) {
    char line[64];
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF);
    int at = std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(count), address);
    for (int i = 0; i < count; ++i) {
      const unsigned byte = (address + static_cast<unsigned>(i)) & 0xFF;
      sum += byte;
      at += std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%02X", byte);
    }
    std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
  };
  for (int r = 0; r < kFullRecords; ++r) {
    record(static_cast<unsigned>(r) * 16, 16);
  }
  record(kFullRecords * 16, kLastRecordBytes);
  text += ":00000001FF\n";
  return text;
}

/// The console text of a run on `name` that takes the halt path.
std::string HaltedRunOutput(const std::string& name) {
  return kBannerLine + "set prg. mode\r\nopen binary file '" + name +
         "'\r\ncan't open file\r\nset read mode\r\nprogram halted\a\r\n";
}

/// A memory file that is the image file, however it is reached, is refused
/// before the memory file is read or the port written: the image is kept,
/// and a watch does not program the board from its own memory for ever.
TEST_F(Cli, AMemoryFileThatIsTheImageIsRefusedAndNothingIsTouched) {
  const std::string hex = HexFileOf8K();
  ASSERT_EQ(hex.size(), 8192U);
  const std::string hex_path = dir.Path("fw.hex");
  WriteBytes(hex_path, std::vector<std::uint8_t>(hex.begin(), hex.end()));
  const auto raw = RandomImage(8192, 31);
  const std::string raw_path = dir.Path("fw.bin");
  WriteBytes(raw_path, raw);
  ASSERT_EQ(::symlink("fw.bin", dir.Path("alias.bin").c_str()), 0);
  ASSERT_EQ(::link(raw_path.c_str(), dir.Path("hard.bin").c_str()), 0);
  struct Case {
    std::string Memory;
    std::string Image;
    std::vector<std::string> Options;
  };
  for (const Case& c :
       {Case{hex_path, hex_path, {"-nosound"}}, Case{raw_path, raw_path, {"-nosound", "-watch"}},
        Case{dir.Path("alias.bin"), raw_path, {"-nosound"}}, Case{dir.Path("hard.bin"), raw_path, {"-nosound"}},
        Case{dir.Path("./fw.bin"), raw_path, {"-nosound"}}}) {
    Child::Options options;
    options.Env["EMULOAD_PORT"] = "sim:" + c.Memory;
    options.Env["EMULOAD_TRACE"] = trace;
    std::vector<std::string> args = {c.Image};
    args.insert(args.end(), c.Options.begin(), c.Options.end());
    Child child(args, options);
    if (!child.WaitForExit(kPatienceMs)) {
      ADD_FAILURE() << c.Memory << ": the run goes on";
      continue;
    }
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.Code, 1) << c.Memory;
    EXPECT_EQ(r.Out, kBannerLine) << "no port write, no message on the console";
    EXPECT_TRUE(Mentions(r.Err, "memory file " + c.Memory + ": it is the image file")) << r.Err;
    EXPECT_EQ(WholeFile<Bytes>(hex_path), std::vector<std::uint8_t>(hex.begin(), hex.end()));
    EXPECT_EQ(WholeFile<Bytes>(raw_path), raw);
    EXPECT_FALSE(std::filesystem::exists(trace)) << "no trace made";
  }
}

/// A device as the image is refused as a directory is: the run does not
/// wait on it with the target held in programming mode, and the refused
/// run makes no board memory file.
TEST_F(Cli, AnImageThatIsNotARegularFileTakesTheHaltPathWithoutWaiting) {
  for (const std::string& name : {std::string("/dev/zero")}) {
    Child child({name, "-nosound"}, Sim());
    if (!child.WaitForExit(kPatienceMs)) {
      ADD_FAILURE() << name << ": the run waits on the file";
      continue;
    }
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.Code, 2) << name;
    EXPECT_EQ(r.Out, HaltedRunOutput(name));
    EXPECT_FALSE(std::filesystem::exists(board)) << "no board memory file made";
    const auto traced = ReadTrace(trace);
    ASSERT_FALSE(traced.empty());
    EXPECT_EQ(traced.back().Value, 0x05) << "back in read mode";
  }
}

/// A FIFO that nobody writes to yet is waited on, with the board in read
/// mode: the image is read before the switch. Ctrl-C ends the wait as a
/// break, and the board was never switched.
TEST_F(Cli, AFifoIsWaitedOnWithTheBoardInReadModeUntilCtrlC) {
  const std::string fifo = dir.Path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Child child({fifo, "-nosound"}, Sim());
  ASSERT_TRUE(child.ReadErrUntil([](const std::string& err) { return Mentions(err, "has given no data for a second"); },
                                 kPatienceMs))
      << "the wait is told";
  child.Signal(SIGINT);
  ASSERT_TRUE(child.WaitForExit(kPatienceMs));
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 255);
  EXPECT_EQ(r.Out, kBannerLine + "^C\r\n");
  EXPECT_EQ(r.Err, "emuload: waiting for " + fifo + ", whose read has given no data for a second; Ctrl-C gives up\n");
  EXPECT_EQ(WholeFile<Bytes>(board), std::vector<std::uint8_t>(8192, 0xFF)) << "nothing stored";
  for (const auto& write : ReadTrace(trace)) {
    EXPECT_FALSE(!write.IsData && write.Value == 0x04) << "never switched into programming mode";
  }
}

/// A file of procfs or sysfs is refused before a byte of it is read: -info
/// and a run end at once (a read of /proc/kmsg would wait for the kernel's
/// next message and take it from the system log), with the reason, and the
/// board's memory stays as it was.
TEST_F(Cli, AFileOfTheKernelsInterfacesIsRefusedBeforeItIsRead) {
  struct Case {
    std::string Path;
    std::string FileSystem;
  };
  std::vector<Case> cases = {{"/proc/self/status", "procfs"}, {"/sys/kernel/uevent_seqnum", "sysfs"}};
  if (::access("/proc/kmsg", R_OK) == 0) {
    cases.push_back({"/proc/kmsg", "procfs"});
  }
  WriteBytes(board, std::vector<std::uint8_t>(8192, 0x5A));
  for (const Case& c : cases) {
    const std::string reason = "a file of the kernel's " + c.FileSystem + ", not an image file";
    Child info({"-info", c.Path}, Sim());
    ASSERT_TRUE(info.WaitForExit(kPatienceMs)) << c.Path << ": -info reads the file";
    const ChildResult i = info.Finish();
    EXPECT_EQ(i.Code, 2) << c.Path;
    EXPECT_EQ(i.Out, "") << c.Path;
    EXPECT_TRUE(Mentions(i.Err, c.Path + ": can't open file: " + reason)) << i.Err;

    Child run({c.Path, "-nosound"}, Sim());
    ASSERT_TRUE(run.WaitForExit(kPatienceMs)) << c.Path << ": the run reads the file";
    const ChildResult r = run.Finish();
    EXPECT_EQ(r.Code, 2) << c.Path;
    EXPECT_EQ(r.Out, HaltedRunOutput(c.Path));
    EXPECT_EQ(WholeFile<Bytes>(board), std::vector<std::uint8_t>(8192, 0x5A)) << "nothing stored";
  }
}

/// A read that gives nothing for a second says on standard error that the
/// run waits for the file, and Ctrl-C gives up; a read that then comes back
/// goes on as any other. So for a programming run and for -info, which
/// reads the image the same way and leaves the board alone.
TEST_F(Cli, AReadThatWaitsSaysSoAndGoesOnWhenItsBytesCome) {
  const auto image = RandomImage(8192, 34);
  const std::string stalled = dir.Path("fw.slow");
  WriteBytes(stalled, image);
  const std::string plain = dir.Path("fw.bin");
  WriteBytes(plain, image);
  const ChildResult plain_info = RunChild({"-info", plain}, Sim());
  ASSERT_EQ(plain_info.Code, 0) << plain_info.Err;
  ASSERT_TRUE(Mentions(plain_info.Out, "bytes: 8192")) << plain_info.Out;
  struct Case {
    std::vector<std::string> Args;
    std::string Out;  ///< once the bytes have come
    bool Programs = false;
  };
  for (const Case& c : {Case{{stalled, "-nosound"}, ProgrammingRunOutput(stalled, 8192), true},
                        Case{{"-info", stalled}, plain_info.Out, false}}) {
    const std::string what = c.Args[0] == "-info" ? "-info" : "a programming run";
    std::filesystem::remove(board);
    std::filesystem::remove(stalled + ".go");
    Child::Options options = Sim();
    PreloadReadFaults(options);
    const std::string notice =
        "emuload: waiting for " + stalled + ", whose read has given no data for a second; Ctrl-C gives up\n";
    {
      Child child(c.Args, options);
      EXPECT_TRUE(child.ReadErrUntil([&notice](const std::string& err) { return Mentions(err, notice); }, kPatienceMs))
          << what;
      EXPECT_FALSE(child.Exited()) << what;
      child.Signal(SIGINT);
      const ChildResult r = child.Finish();
      EXPECT_EQ(r.Code, 255) << what << ": " << r.Err;
      EXPECT_TRUE(r.Out.ends_with("^C\r\n")) << what << ": " << r.Out;
      EXPECT_EQ(r.Err, notice) << what << ": told once";
    }
    Child child(c.Args, options);
    EXPECT_TRUE(child.ReadErrUntil([&notice](const std::string& err) { return Mentions(err, notice); }, kPatienceMs))
        << what;
    WriteBytes(stalled + ".go", {});
    const ChildResult r = child.Finish();
    EXPECT_EQ(r.Code, 0) << what << ": " << r.Err;
    EXPECT_EQ(r.Out, c.Out) << what;
    EXPECT_EQ(r.Err, notice) << what;
    if (c.Programs) {
      EXPECT_EQ(WholeFile<Bytes>(board), image);
    } else {
      EXPECT_FALSE(std::filesystem::exists(board)) << "-info leaves the board alone";
    }
  }
}

/// A read that fails after a good open returns the board to read mode
/// before the fatal report; in a watch, the next change is programmed.
TEST_F(Cli, AWatchGoesOnAfterAReadThatFails) {
  const std::string image = dir.Path("fw.bin");
  WriteBytes(dir.Path("damaged.eio"), RandomImage(3000, 31));
  ASSERT_EQ(::symlink("damaged.eio", image.c_str()), 0);
  Child::Options options = Sim();
  PreloadReadFaults(options);
  const std::vector<std::uint8_t> before(8192, 0x5A);
  WriteBytes(board, before);
  BoardSaves saves(board);
  const BoardSaves::Mark failed = saves.Now();
  Child child({image, "-nosound", "-watch"}, options);
  child.ReadUntil([](const std::string& out) { return Mentions(out, "Runtime error 005 at 0001:0120.\r\n"); });
  EXPECT_TRUE(saves.Released()) << "the failed run releases the board";
  EXPECT_EQ(saves.Now(), failed) << "and leaves its memory file as it was";
  EXPECT_EQ(WholeFile<Bytes>(board), before);
  ASSERT_FALSE(child.Exited()) << "the watch ended on the failed read";

  const auto good = RandomImage(8192, 32);
  WriteBytes(dir.Path("fw.tmp"), good);
  ASSERT_EQ(std::rename(dir.Path("fw.tmp").c_str(), image.c_str()), 0);
  child.ReadUntil([](const std::string& out) { return Mentions(out, "All done\r\n"); });
  ASSERT_TRUE(saves.SavedSince(failed)) << "past the end of that run: the signal ends the wait";
  child.Signal(SIGINT);
  const ChildResult r = child.Finish();
  EXPECT_EQ(r.Code, 0);
  EXPECT_TRUE(r.Out.starts_with(kBannerLine + "set prg. mode\r\nopen binary file '" + image +
                                "'\r\nset read mode\r\nRuntime error 005 at 0001:0120.\r\nfile '" + image +
                                "' changed at "))
      << r.Out;
  EXPECT_TRUE(r.Out.ends_with("All done\r\nend of watch\r\n")) << r.Out;
  EXPECT_EQ(WholeFile<Bytes>(board), good);
}

/// A run that is refused before its pass leaves no board memory file that
/// was not there before.
TEST_F(Cli, ARefusedRunMakesNoBoardMemoryFile) {
  const std::string image = dir.Path("fw.bin");
  WriteBytes(image, RandomImage(3000, 33));
  const std::string memory = dir.Path("new.bin");
  for (const std::string& trace_path : {image, dir.Path("nodir/t.vcd")}) {
    Child::Options options;
    options.Env["EMULOAD_PORT"] = "sim:" + memory;
    options.Env["EMULOAD_TRACE"] = trace_path;
    const ChildResult r = RunChild({image, "-nosound"}, options);
    EXPECT_EQ(r.Code, 1) << trace_path;
    EXPECT_EQ(r.Out, kBannerLine);
    EXPECT_TRUE(Mentions(r.Err, "trace file " + trace_path)) << r.Err;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"fw.bin"}) << trace_path;
  }
}

/// An image read from standard input ("-") is known by the descriptor that
/// the run reads: a trace or a memory file that is the same file (named by
/// its own path, or as /dev/stdin) is refused with exit code 1 before
/// anything is opened for writing, and the image stays as it was. So for a
/// pipe too, whose /dev/stdin a trace would otherwise write into.
TEST_F(Cli, AnImageFromStandardInputIsComparedWithTheTraceAndTheMemoryFile) {
  const std::string image = dir.Path("fw.bin");
  const auto bytes = RandomImage(8192, 35);
  WriteBytes(image, bytes);
  struct stat before {};
  ASSERT_EQ(::stat(image.c_str(), &before), 0);
  struct Case {
    std::string Port;
    std::string Trace;
    std::vector<std::string> Args;
    std::string Refused;
  };
  for (const Case& c : {Case{"sim:" + board, image, {"-", "-nosound"}, "cannot open trace file " + image},
                        Case{"sim:" + board, "/dev/stdin", {"-", "-nosound"}, "cannot open trace file /dev/stdin"},
                        Case{"sim",
                             trace,
                             {"-", "-port=sim:" + image, "-base=0x100"},
                             "cannot open the simulated board's memory file " + image}}) {
    SCOPED_TRACE(c.Trace + " " + c.Args.back());
    Child::Options options;
    options.Env["EMULOAD_PORT"] = c.Port;
    options.Env["EMULOAD_TRACE"] = c.Trace;
    options.StdinPath = image;
    // Nothing is made in the folder, not even for a moment.
    const int made = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(made, 0);
    ASSERT_GE(::inotify_add_watch(made, dir.Path("").c_str(), IN_CREATE | IN_CLOSE_WRITE), 0);
    const ChildResult r = RunChild(c.Args, options);
    alignas(inotify_event) char events[4096];
    EXPECT_LE(::read(made, events, sizeof events), 0) << "a file was made or opened for writing";
    ::close(made);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Out, kBannerLine) << "no port write";
    EXPECT_EQ(r.Err, "emuload: " + c.Refused + ": it is standard input, the image file (the same file), which " +
                         (c.Refused.starts_with("cannot open trace") ? "a trace would overwrite; choose another trace"
                                                                     : "the saved memory would overwrite; choose "
                                                                       "another memory") +
                         " file\n");
    EXPECT_EQ(WholeFile<Bytes>(image), bytes);
    struct stat after {};
    ASSERT_EQ(::stat(image.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "not written";
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"fw.bin"}) << "nothing made";
  }
  Child::Options piped = Sim();
  piped.Env["EMULOAD_TRACE"] = "/dev/stdin";
  piped.StdinData = std::string(bytes.begin(), bytes.end());
  const ChildResult r = RunChild({"-", "-nosound"}, piped);
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Out, kBannerLine);
  EXPECT_TRUE(Mentions(r.Err, "cannot open trace file /dev/stdin: it is standard input, the image file")) << r.Err;
  // /dev/null as standard input and as the trace is no clash: a trace
  // cannot change it. The run is refused for its image alone.
  Child::Options null = Sim();
  null.Env["EMULOAD_TRACE"] = "/dev/null";
  null.StdinPath = "/dev/null";
  const ChildResult n = RunChild({"-", "-nosound"}, null);
  EXPECT_EQ(n.Code, 2);
  EXPECT_FALSE(Mentions(n.Err, "trace file")) << n.Err;
}

/// A run whose image is refused makes no board memory file and leaves one
/// that is there as it was (not replaced, not rewritten); a reset run and a
/// line test make it as a programming run does.
TEST_F(Cli, ARunWhoseImageIsRefusedLeavesTheMemoryFileAsItWas) {
  const std::string missing = dir.Path("missing.bin");
  const std::string bad = dir.Path("bad.hex");
  { std::ofstream(bad) << ":0300300002337A1F\n:00000001FF\n"; }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{missing, "-nosound"}, std::vector<std::string>{bad, "-nosound"},
        std::vector<std::string>{bad, "-nosound", "-base=0xFFFFF000"}}) {
    SCOPED_TRACE(args[0] + " " + args.back());
    std::filesystem::remove(board);
    const ChildResult r = RunChild(args, Sim());
    EXPECT_NE(r.Code, 0);
    EXPECT_FALSE(std::filesystem::exists(board)) << "no board memory file made";

    const std::vector<std::uint8_t> kept(8192, 0x5A);
    WriteBytes(board, kept);
    struct stat before {};
    ASSERT_EQ(::stat(board.c_str(), &before), 0);
    const ChildResult again = RunChild(args, Sim());
    EXPECT_EQ(again.Code, r.Code);
    struct stat after {};
    ASSERT_EQ(::stat(board.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "not written";
    EXPECT_EQ(WholeFile<Bytes>(board), kept);
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-reset", "-nosound"}, std::vector<std::string>{"-test"}}) {
    SCOPED_TRACE(args[0]);
    std::filesystem::remove(board);
    Child::Options options = Sim();
    options.StdinData = std::string(30, ' ');
    const ChildResult r = RunChild(args, options);
    EXPECT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(WholeFile<Bytes>(board), std::vector<std::uint8_t>(8192, 0xFF)) << "made, nothing stored";
  }
}

}  // namespace
}  // namespace emuload::testing
