#include "port/system_probe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "temp_dir.h"

namespace emuload::testing {
namespace {

/// A device directory and a proc file system made of plain files.
class FakeRoots : public ::testing::Test {
 protected:
  void Put(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(dir.Path(path)).parent_path());
    std::ofstream(dir.Path(path)) << text;
  }
  port::SystemProbe Probe() { return port::SystemProbe({dir.Path("dev"), dir.Path("proc")}); }
  TempDir dir;
};

TEST_F(FakeRoots, PpdevNodesAreTheParportsOfTheDeviceDirectoryInTheOrderOfTheirNumbers) {
  for (const char* name : {"parport10", "parport2", "parport0", "parportX", "parport", "lp0", "ttyS0"}) {
    Put(std::string("dev/") + name, "");
  }
  std::filesystem::create_directories(dir.Path("dev/parports"));
  port::SystemProbe probe = Probe();
  EXPECT_EQ(probe.PpdevNodes(),
            (std::vector<std::string>{dir.Path("dev/parport0"), dir.Path("dev/parport2"), dir.Path("dev/parport10")}));
  ::chmod(dir.Path("dev/parport0").c_str(), 0666);
  EXPECT_EQ(probe.NodeAccess(dir.Path("dev/parport0")), 0);
  EXPECT_EQ(probe.NodeAccess(dir.Path("dev/parport5")), ENOENT);
  EXPECT_TRUE(port::SystemProbe({dir.Path("none"), dir.Path("none")}).PpdevNodes().empty());
}

TEST_F(FakeRoots, KernelPortsComeFromIoportsWithTheBaseFromTheirOwnEntryWhereIoportsHidesIt) {
  // The lowest range is the base; an ECP port's second range lies 0x400 higher.
  Put("proc/ioports",
      "0000-0cf7 : PCI Bus 0000:00\n"
      "  0378-037a : parport0\n"
      "  0778-077a : parport0\n"
      "  03f8-03ff : serial\n"
      "d000-dfff : PCI Bus 0000:02\n"
      "  d010-d012 : parport1\n");
  Put("proc/sys/dev/parport/parport0/base-addr", "888\t1912\n");
  Put("proc/sys/dev/parport/parport3/base-addr", "0\t0\n");  // a port on USB
  // Decimal, digits that read as hexadecimal ones included; a field of
  // another shape gives no base.
  Put("proc/sys/dev/parport/parport4/base-addr", "632\t1656\n");
  Put("proc/sys/dev/parport/parport5/base-addr", "0x3bc\t0\n");
  Put("proc/sys/dev/parport/default/timeslice", "200\n");
  EXPECT_EQ(Probe().KernelParports(), (std::vector<port::KernelParport>{{"parport0", 0x378, true},
                                                                        {"parport1", 0xD010, true},
                                                                        {"parport3", 0, false},
                                                                        {"parport4", 0x278, false},
                                                                        {"parport5", 0, false}}));

  // As a user without the right to see the addresses reads them.
  Put("proc/ioports", "  0000-0000 : parport0\n  0000-0000 : parport0\n");
  EXPECT_EQ(
      Probe().KernelParports(),
      (std::vector<port::KernelParport>{
          {"parport0", 0x378, true}, {"parport3", 0, false}, {"parport4", 0x278, false}, {"parport5", 0, false}}));

  EXPECT_TRUE(port::SystemProbe({dir.Path("none"), dir.Path("none")}).KernelParports().empty());
}

TEST_F(FakeRoots, DirectIoNeedsRawIoInTheEffectiveCapabilities) {
  Put("proc/self/status", "Name:\temuload\nCapInh:\t0000000000000000\nCapEff:\t000001fffeffffff\n");
  EXPECT_EQ(Probe().DirectIoRight(), port::PortIoRight::Granted);
  Put("proc/self/status", "Name:\temuload\nCapPrm:\t000001ffffffffff\nCapEff:\t0000000000000000\n");
  EXPECT_EQ(Probe().DirectIoRight(), port::PortIoRight::Missing);

  struct Case {
    const char* Status;
    bool RawIo;
  };
  for (const Case& c : {Case{"CapEff:\t0000000000020000\n", true}, Case{"CapEff:\t00000000fffdffff\n", false},
                        Case{"CapEff:\t\n", false}, Case{"CapEff:\tzz\n", false},
                        Case{"CapPrm:\t0000000000020000\n", false}, Case{"", false}}) {
    EXPECT_EQ(port::HasRawIoCapability(c.Status), c.RawIo) << c.Status;
  }
}

TEST(ParportNumber, IsTheNumberOfAParportNameAndNothingElse) {
  struct Case {
    const char* Name;
    int Number;
  };
  for (const Case& c : {Case{"parport0", 0}, Case{"parport12", 12}, Case{"parport", -1}, Case{"parport1a", -1},
                        Case{"xparport1", -1}, Case{"parport99999999999", -1}}) {
    EXPECT_EQ(port::ParportNumber(c.Name), c.Number) << c.Name;
  }
}

}  // namespace
}  // namespace emuload::testing
