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

/// A console whose notice is the writer's cue: the pipe has data only once
/// the reader has said that it waits.
class CueConsole final : public platform::Console {
 public:
  explicit CueConsole(int writer) : writer_(writer) {}
  void Write(std::string_view /*bytes*/) override {}
  void WriteError(std::string_view line) override {
    Notices.emplace_back(line);
    EXPECT_EQ(::write(writer_, "xy", 2), 2);
    ::close(writer_);
  }
  std::vector<std::string> Notices;

 private:
  int writer_;
};

TEST(PosixBlockFiles, APipeWithoutDataSaysOnceThatItWaitsForItsWriter) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  CueConsole console(fds[1]);
  platform::PosixBlockFiles files(&console, std::chrono::milliseconds(1));
  ASSERT_TRUE(files.Open("/dev/fd/" + std::to_string(fds[0])));
  std::array<std::uint8_t, 8> buffer{};
  EXPECT_EQ(*files.ReadSome(buffer), 2U);
  EXPECT_EQ(*files.ReadSome(buffer), 0U);
  EXPECT_EQ(console.Notices, std::vector<std::string>{"/dev/fd/" + std::to_string(fds[0]) +
                                                      ": no data for a second; waiting for its writer (Ctrl-C ends "
                                                      "the wait)"});
  ::close(fds[0]);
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
