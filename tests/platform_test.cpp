#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "app/port_choice.h"
#include "platform/block_file.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

TEST(PosixBlockFiles, OpensFilesAndRefusesMissingOnesAndDirectories) {
  TempDir dir;
  { std::ofstream(dir.Path("a.bin")) << "abc"; }
  platform::PosixBlockFiles files;
  EXPECT_EQ(files.Open(dir.Path("missing")), ENOENT);
  EXPECT_EQ(files.Open(dir.Path("")), EISDIR);
  ASSERT_EQ(files.Open(dir.Path("a.bin")), 0);
  std::array<std::uint8_t, 8> buffer{};
  const auto result = files.Read(buffer);
  EXPECT_EQ(result.count, 3U);
  EXPECT_EQ(result.error, 0);
}

TEST(PosixBlockFiles, ReadsAcrossShortReadsFromAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::thread writer([fd = fds[1]] {
    for (int i = 0; i < 4; ++i) {
      const char chunk[3] = {'x', 'y', 'z'};
      EXPECT_EQ(::write(fd, chunk, sizeof chunk), 3);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(fd);
  });
  platform::PosixBlockFiles files;
  ASSERT_EQ(files.Open("/dev/fd/" + std::to_string(fds[0])), 0);
  ::close(fds[0]);
  std::array<std::uint8_t, 100> buffer{};
  const auto result = files.Read(buffer);
  writer.join();
  EXPECT_EQ(result.count, 12U);
  EXPECT_EQ(result.error, 0);
}

TEST(PosixBlockFiles, AFailingReadGivesItsErrorNumber) {
  platform::PosixBlockFiles files;
  ASSERT_EQ(files.Open("/proc/self/mem"), 0);
  std::array<std::uint8_t, 16> buffer{};
  EXPECT_EQ(files.Read(buffer).error, EIO);
}

TEST(PortChoice, ReadsEveryFormOfTheSetting) {
  using Kind = app::PortChoice::Kind;
  struct Case {
    const char* value;
    Kind kind;
    std::string path;
    unsigned base;
  };
  for (const Case& c : {Case{nullptr, Kind::Ppdev, "/dev/parport0", 0}, Case{"", Kind::Ppdev, "/dev/parport0", 0},
                        Case{"/dev/parport1", Kind::Ppdev, "/dev/parport1", 0}, Case{"sim", Kind::Simulated, "", 0},
                        Case{"sim:board.bin", Kind::Simulated, "board.bin", 0},
                        Case{"sim:/a:b", Kind::Simulated, "/a:b", 0}, Case{"io", Kind::DirectIo, "", 0x378},
                        Case{"io:0x278", Kind::DirectIo, "", 0x278}, Case{"io:3BC", Kind::DirectIo, "", 0x3BC}}) {
    const auto parsed = app::ParsePortChoice(c.value);
    ASSERT_TRUE(std::holds_alternative<app::PortChoice>(parsed)) << (c.value ? c.value : "unset");
    const auto& choice = std::get<app::PortChoice>(parsed);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.path, c.path);
    if (c.kind == Kind::DirectIo) {
      EXPECT_EQ(choice.base, c.base);
    }
  }
  for (const char* bad : {"parport0", "simulated", "sim:", "io:", "io:0xZZ", "io:0x10000", "lpt1"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(app::ParsePortChoice(bad))) << bad;
  }
}

}  // namespace
}  // namespace emuload::testing
