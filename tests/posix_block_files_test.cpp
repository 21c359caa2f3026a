#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "fakes.h"
#include "platform/posix_block_files.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

TEST(PosixBlockFiles, OpensFilesAndRefusesMissingOnesAndDirectories) {
  TempDir dir;
  { std::ofstream(dir.Path("a.bin")) << "abc"; }
  platform::PosixBlockFiles files;
  EXPECT_EQ(files.Open(dir.Path("missing")).Error().ErrorNumber, ENOENT);
  EXPECT_EQ(files.Open(dir.Path("")).Error().ErrorNumber, EISDIR);
  ASSERT_TRUE(files.Open(dir.Path("a.bin")));
  std::array<std::uint8_t, 8> buffer{};
  const Result<std::size_t> result = files.ReadSome(buffer);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 3U);
}

TEST(PosixBlockFiles, TheServicesReadAcrossShortReadsFromAPipe) {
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
  FakePlatform p;
  platform::PosixBlockFiles files;
  platform::Services services(platform::Devices{p.Console, p.Clock, p.Speaker, p.Keyboard, files, p.Break});
  std::array<std::uint8_t, 100> buffer{};
  const Result<std::size_t> result = services.ReadFile("/dev/fd/" + std::to_string(fds[0]), buffer, {1, 2});
  ::close(fds[0]);
  writer.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 12U);
}

TEST(PosixBlockFiles, AFailingReadGivesItsErrorNumber) {
  platform::PosixBlockFiles files;
  ASSERT_TRUE(files.Open("/proc/self/mem"));
  std::array<std::uint8_t, 16> buffer{};
  const Result<std::size_t> result = files.ReadSome(buffer);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.Error().ErrorNumber, EIO);
}

}  // namespace
}  // namespace emuload::testing
