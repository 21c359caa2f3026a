#include "platform/posix_block_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fakes.h"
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

/// A device would give endless bytes: it is refused at once, as a directory
/// is. A FIFO without a writer and a pipe that nobody writes to yet open at
/// once, and are read once their writer writes.
TEST(PosixBlockFiles, ADeviceIsRefusedAndAFifoOrAPipeIsOpenedWithoutWaiting) {
  TempDir dir;
  platform::PosixBlockFiles files;
  const Status device = files.Open("/dev/zero");
  ASSERT_FALSE(device);
  EXPECT_EQ(device.Error().Reason, "not a regular file or a pipe");
  ASSERT_EQ(::mkfifo(dir.Path("fifo").c_str(), 0600), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_TRUE(files.Open("/dev/fd/" + std::to_string(fds[0])));
  ASSERT_EQ(::write(fds[1], "abc", 3), 3);
  ::close(fds[1]);
  std::array<std::uint8_t, 8> buffer{};
  EXPECT_EQ(*files.ReadSome(buffer), 3U);
  EXPECT_EQ(*files.ReadSome(buffer), 0U) << "the writer is gone: the end";
  EXPECT_FALSE(files.Size()) << "a pipe has no size";
  EXPECT_FALSE(files.Skip(1)) << "nor can it seek";
  ::close(fds[0]);
  ASSERT_TRUE(files.Open(dir.Path("fifo"))) << "no writer yet, and no wait";
}

/// The open flags of this process's descriptor for `path`, from
/// /proc/self/fdinfo; -1 when no descriptor is open on it.
long OpenFlagsOf(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored) != path) {
      continue;
    }
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    for (std::string field; info >> field;) {
      if (field == "flags:") {
        std::string octal;
        info >> octal;
        return std::stol(octal, nullptr, 8);
      }
    }
  }
  return -1;
}

/// A regular file, opened without waiting, is read with reads that do wait
/// for their bytes (a slow file system's).
TEST(PosixBlockFiles, ARegularFileIsReadWithReadsThatWait) {
  TempDir dir;
  { std::ofstream(dir.Path("a.bin")) << "abc"; }
  platform::PosixBlockFiles files;
  ASSERT_TRUE(files.Open(dir.Path("a.bin")));
  const long flags = OpenFlagsOf(dir.Path("a.bin"));
  ASSERT_GE(flags, 0);
  EXPECT_EQ(flags & O_NONBLOCK, 0);
}

/// This process's descriptor for `path`; -1 when none is open on it.
int DescriptorOf(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(entry.path(), ignored) == path) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}

TEST(PosixBlockFiles, AFailingReadGivesItsErrorNumber) {
  TempDir dir;
  { std::ofstream(dir.Path("a.bin")) << "abc"; }
  platform::PosixBlockFiles files;
  ASSERT_TRUE(files.Open(dir.Path("a.bin")));
  // The open file's descriptor made a directory's, which no read takes.
  const int fd = DescriptorOf(dir.Path("a.bin"));
  ASSERT_GE(fd, 0);
  const int directory = ::open(dir.Path("").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  ASSERT_EQ(::dup2(directory, fd), fd);
  ::close(directory);
  std::array<std::uint8_t, 16> buffer{};
  const Result<std::size_t> result = files.ReadSome(buffer);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.Error().ErrorNumber, EISDIR);
}

/// The kernel's interface files are no images: some wait for events, some
/// never end, and a read of /proc/kmsg takes messages from the system log.
TEST(PosixBlockFiles, AFileOfProcfsOrSysfsIsRefusedBeforeItIsRead) {
  struct Case {
    std::string Path;
    std::string Reason;
  };
  for (const Case& c : {Case{"/proc/self/status", "a file of the kernel's procfs, not an image file"},
                        Case{"/proc/self/mem", "a file of the kernel's procfs, not an image file"},
                        Case{"/sys/kernel/uevent_seqnum", "a file of the kernel's sysfs, not an image file"}}) {
    platform::PosixBlockFiles files;
    const Status opened = files.Open(c.Path);
    ASSERT_FALSE(opened) << c.Path;
    EXPECT_EQ(opened.Error().Reason, c.Reason) << c.Path;
  }
}

}  // namespace
}  // namespace emuload::testing
