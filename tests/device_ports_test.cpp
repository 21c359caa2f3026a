#include "port/device_ports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "fakes.h"
#include "link/link.h"
#include "port/io_port.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

TEST(DevicePorts, TheSimulatedBoardReportsProtocolViolationsAtTheEnd) {
  FakeClock clock;
  FakeConsole console;
  port::DevicePorts clean({"sim", nullptr, std::nullopt}, clock, console);
  const Result<link::Port*> clean_port = clean.OpenPort();
  ASSERT_TRUE(clean_port);
  (*clean_port)->Write(link::PortRegister::Control, 0x05);
  EXPECT_EQ(clean.Finish(0), 0);
  EXPECT_TRUE(console.Err.empty()) << "a correct run prints nothing extra";

  port::DevicePorts broken({"sim", nullptr, std::nullopt}, clock, console);
  const Result<link::Port*> port = broken.OpenPort();
  ASSERT_TRUE(port);
  (*port)->Write(link::PortRegister::Control, 0x03);
  (*port)->Write(link::PortRegister::Control, 0x15);
  EXPECT_EQ(broken.Finish(0), 0);
  ASSERT_EQ(console.Err.size(), 1U);
  EXPECT_EQ(console.Err[0],
            "simulated board: 2 writes broke the protocol (control values outside the eight: 1, control bits "
            "4-7 set: 1, stores in read mode: 0)");
}

TEST(DevicePorts, ABoardMemoryThatCannotBeSavedTurnsACompletedRunIntoCodeOne) {
  TempDir dir;
  FakeClock clock;
  ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0755), 0);
  const std::string setting = "sim:" + dir.Path("sub/board.bin");
  for (const int code : {0, 255}) {
    FakeConsole console;
    port::DevicePorts ports({setting.c_str(), nullptr, std::nullopt}, clock, console);
    ASSERT_TRUE(ports.OpenPort());
    std::filesystem::remove_all(dir.Path("sub"));  // gone while the run went on
    EXPECT_EQ(ports.Finish(code), code == 0 ? 1 : code) << "a run that was broken keeps its own code";
    ASSERT_EQ(console.Err.size(), 1U);
    EXPECT_TRUE(console.Err[0].starts_with("cannot save board memory to ")) << console.Err[0];
    ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0755), 0);
  }
}

/// A run refused with its own code (its image, a setting) that stored
/// nothing leaves the memory file as it was and makes none; a completed run
/// and a broken one save it, a stored byte saves it whatever the end.
TEST(DevicePorts, ARefusedRunThatStoredNothingLeavesTheMemoryFileAsItWas) {
  TempDir dir;
  FakeClock clock;
  FakeConsole console;
  const std::string board = dir.Path("board.bin");
  const std::string setting = "sim:" + board;
  for (const int code : {1, 2, 5}) {
    port::DevicePorts ports({setting.c_str(), nullptr, std::nullopt}, clock, console);
    ASSERT_TRUE(ports.OpenPort());
    EXPECT_EQ(ports.Finish(code), code);
    EXPECT_FALSE(std::filesystem::exists(board)) << code << ": no memory file made";
  }
  { std::ofstream(board, std::ios::binary) << std::string(8192, '\x33'); }
  struct stat before {};
  ASSERT_EQ(::stat(board.c_str(), &before), 0);
  for (const int code : {1, 2}) {
    port::DevicePorts ports({setting.c_str(), nullptr, std::nullopt}, clock, console);
    ASSERT_TRUE(ports.OpenPort());
    EXPECT_EQ(ports.Finish(code), code);
    struct stat after {};
    ASSERT_EQ(::stat(board.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << code << ": the file is not replaced";
  }
  EXPECT_EQ(WholeFile(board), std::string(8192, '\x33'));
  for (const int code : {0, 255}) {
    std::filesystem::remove(board);
    port::DevicePorts ports({setting.c_str(), nullptr, std::nullopt}, clock, console);
    ASSERT_TRUE(ports.OpenPort());
    EXPECT_EQ(ports.Finish(code), code);
    EXPECT_EQ(WholeFile(board), std::string(8192, '\xFF')) << code << ": saved";
  }
  // A store, then a refusal: what was stored is kept.
  std::filesystem::remove(board);
  FakePlatform platform;
  link::LinkFlags flags;
  port::DevicePorts ports({setting.c_str(), nullptr, std::nullopt}, clock, console);
  link::Link link(platform.Clock, platform.Services, flags, ports);
  ASSERT_TRUE(link.OpenLink());
  link.ToggleMode();
  link.SetData(0x42);
  link.SetAddress(0x0005);
  link.WriteCycle();
  EXPECT_EQ(ports.Finish(2), 2);
  std::string stored(8192, '\xFF');
  stored[5] = '\x42';
  EXPECT_EQ(WholeFile(board), stored);
  EXPECT_EQ(console.Err, std::vector<std::string>{});
}

TEST(DevicePorts, ATraceThatNamesTheImageOrTheMemoryIsRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  FakeClock clock;
  FakeConsole console;
  { std::ofstream(dir.Path("image.bin")) << "image bytes"; }
  { std::ofstream(dir.Path("board.bin"), std::ios::binary) << std::string(8192, '\x33'); }
  const std::string memory_setting = "sim:" + dir.Path("board.bin");
  ASSERT_EQ(::mkdir(dir.Path("sub").c_str(), 0755), 0);
  struct Case {
    std::string Trace;
    std::string Named;
  };
  // Another spelling of the same path reaches the same file.
  for (const Case& c :
       {Case{dir.Path("image.bin"), "the image file"}, Case{dir.Path("sub/../image.bin"), "the image file"},
        Case{dir.Path("./board.bin"), "the board memory file"}}) {
    port::DevicePorts ports({memory_setting.c_str(), c.Trace.c_str(), dir.Path("image.bin")}, clock, console);
    const Result<link::Port*> opened = ports.OpenPort();
    ASSERT_FALSE(opened) << c.Trace;
    EXPECT_NE(opened.Error().Reason.find("is " + c.Named), std::string::npos) << opened.Error().Reason;
    EXPECT_EQ(ports.Finish(1), 1);
  }
  EXPECT_EQ(WholeFile(dir.Path("image.bin")), "image bytes");
  EXPECT_EQ(WholeFile(dir.Path("board.bin")), std::string(8192, '\x33'));

  // A trace at the path of an image that does not exist yet is removed again.
  port::DevicePorts ports({"sim", dir.Path("new.bin").c_str(), dir.Path("new.bin")}, clock, console);
  EXPECT_FALSE(ports.OpenPort());
  EXPECT_FALSE(std::filesystem::exists(dir.Path("new.bin")));
}

TEST(DevicePorts, AnOpenFailureNamesTheDeviceAndOnlyARealPortsFailureOffersTheSimulatedBoard) {
  TempDir dir;
  FakeClock clock;
  FakeConsole console;
  { std::ofstream(dir.Path("small.bin")) << "abc"; }
  const std::string sim_advice = "-port=sim (or EMULOAD_PORT=sim) selects the simulated board instead of a real port";
  struct Case {
    std::string Setting;
    std::string Reason;
    std::string Advice;
  };
  for (const Case& c :
       {Case{dir.Path("parport0"),
             "cannot open parallel port " + dir.Path("parport0") +
                 ": No such file or directory (load the parallel port drivers: sudo modprobe parport_pc ppdev)",
             sim_advice},
        Case{"io:0x3F8",
             "cannot open parallel port io:0x3F8: not a parallel port; direct I/O writes only at the standard bases "
             "0x378, 0x278 and 0x3BC or at a range that /proc/ioports names as a parallel port, so that it never "
             "reaches another device's registers",
             sim_advice},
        Case{"sim:" + dir.Path("small.bin"),
             "cannot open the simulated board's memory file " + dir.Path("small.bin") + ": holds 3 bytes, not 8192",
             ""},
        Case{"Sim:", "cannot use port Sim:: a file name must follow sim:", ""}}) {
    port::DevicePorts ports({c.Setting.c_str(), nullptr, std::nullopt}, clock, console);
    const Result<link::Port*> opened = ports.OpenPort();
    ASSERT_FALSE(opened) << c.Setting;
    EXPECT_EQ(opened.Error().Reason, c.Reason);
    EXPECT_EQ(opened.Error().Advice, c.Advice) << c.Setting;
    EXPECT_EQ(ports.Finish(1), 1);
  }
  const std::string trace = dir.Path("no/trace.vcd");
  port::DevicePorts traced({"sim", trace.c_str(), std::nullopt}, clock, console);
  const Result<link::Port*> opened = traced.OpenPort();
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.Error().Reason, "cannot open trace file " + trace + ": No such file or directory");
  EXPECT_EQ(opened.Error().Advice, "");
  EXPECT_EQ(traced.Finish(1), 1);
}

/// The ranges are hexadecimal, digits that read as decimal ones included.
TEST(IoPort, ReadsTheParallelPortRangesOfIoportsInHexadecimal) {
  const std::vector<port::IoRange> ranges = port::ParallelPortRanges(
      "0000-0cf7 : PCI Bus 0000:00\n"
      "  0278-0279 : parport2\n"
      "\t0378-037A\t:\tparport0\n"
      "  03f8-03ff : serial\n"
      "  d010 : parport1\n"
      "  0x10-0x12 : parport3\n"
      "  zz10-zz12 : parport4\n"
      "  100000000-100000002 : parport5\n"
      "e000-e002 : parport6");
  ASSERT_EQ(ranges.size(), 3U);
  EXPECT_EQ(ranges[0].Name, "parport2");
  EXPECT_EQ(ranges[0].First, 0x278U);
  EXPECT_EQ(ranges[0].Last, 0x279U);
  EXPECT_EQ(ranges[1].Name, "parport0");
  EXPECT_EQ(ranges[1].First, 0x378U);
  EXPECT_EQ(ranges[1].Last, 0x37AU);
  EXPECT_EQ(ranges[2].Name, "parport6");
  EXPECT_EQ(ranges[2].First, 0xE000U);
  EXPECT_EQ(ranges[2].Last, 0xE002U);
}

TEST(IoPort, AcceptsOnlyBasesThatAreParallelPorts) {
  const std::string ioports =
      "0000-0cf7 : PCI Bus 0000:00\n"
      "  03f8-03ff : serial\n"
      "  0378-037a : parport0\n"
      "d010-d017 : PCI Bus 0000:02\n"
      "  d010-d012 : parport1\n"
      "  d100-d107 : parport2\n";
  struct Case {
    unsigned Base;
    bool Allowed;
  };
  for (const Case& c : {Case{0x378, true}, Case{0x278, true}, Case{0x3BC, true}, Case{0xD010, true}, Case{0xD100, true},
                        Case{0xD105, true}, Case{0x3F8, false}, Case{0x0, false}, Case{0xD011, false},
                        Case{0xD106, false}, Case{0x379, false}}) {
    EXPECT_EQ(port::IsParallelPortBase(c.Base, ioports), c.Allowed) << std::hex << c.Base;
  }
  // As an unprivileged user reads it: every range shows as zeros.
  EXPECT_FALSE(port::IsParallelPortBase(0x0, "  0000-0000 : parport0\n"));
  EXPECT_EQ(port::IoLockPath(0x378), "/run/emuload/port-0x378.lock");
}

}  // namespace
}  // namespace emuload::testing
