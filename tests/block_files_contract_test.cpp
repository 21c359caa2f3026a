// The image files' contract, which the system's own class keeps on each
// system: one suite, run on Linux against PosixBlockFiles and under Wine
// against WindowsBlockFiles.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "system_twins.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

namespace fs = std::filesystem;

/// Every byte that a text mode would change or take as the end: CR LF, a
/// lone LF, Ctrl-Z, NUL and the high bytes.
const std::string kEveryKindOfByte = std::string("a\r\nb\nc\x1A", 7) + std::string("\0\xFF\x80\r", 4);

template <typename Twins>
class BlockFilesContract : public ::testing::Test {
 protected:
  /// Everything that `files` gives until the end, in reads of up to `chunk`.
  static Result<std::string> ReadAll(typename Twins::BlockFiles& files, std::size_t chunk = 5) {
    std::string all;
    std::array<std::uint8_t, 64> buffer{};
    for (;;) {
      const Result<std::size_t> got = files.ReadSome(std::span(buffer.data(), chunk));
      if (!got) {
        return got.Error();
      }
      if (*got == 0) {
        return all;
      }
      all.append(reinterpret_cast<const char*>(buffer.data()), *got);
    }
  }
  TempDir dir;
};

TYPED_TEST_SUITE(BlockFilesContract, ::testing::Types<SystemTwins>);

TYPED_TEST(BlockFilesContract, AFileIsReadByteForByteAndCanSkip) {
  const std::string path = this->dir.Path("image.bin");
  { std::ofstream(path, std::ios::binary) << kEveryKindOfByte << kEveryKindOfByte; }
  typename TypeParam::BlockFiles files;
  ASSERT_TRUE(files.Open(path));
  EXPECT_EQ(files.Size(), 2 * kEveryKindOfByte.size());
  const Result<std::string> all = this->ReadAll(files);
  ASSERT_TRUE(all) << all.Error().Reason;
  EXPECT_EQ(*all, kEveryKindOfByte + kEveryKindOfByte) << "no byte changed, none taken as the end";
  ASSERT_TRUE(files.Open(path));
  ASSERT_TRUE(files.Skip(kEveryKindOfByte.size() + 4));
  EXPECT_EQ(*this->ReadAll(files), kEveryKindOfByte.substr(4));
}

TYPED_TEST(BlockFilesContract, AMissingFileOrAFolderIsRefused) {
  fs::create_directory(this->dir.Path("sub"));
  typename TypeParam::BlockFiles files;
  EXPECT_EQ(files.Open(this->dir.Path("missing")).Error().ErrorNumber, ENOENT);
  EXPECT_EQ(files.Open(this->dir.Path("sub")).Error().ErrorNumber, EISDIR);
}

TYPED_TEST(BlockFilesContract, ANameOutsideTheAnsiCodePageOpens) {
  // UTF-8, as the program holds names: u with diaeresis, Cyrillic zhe,
  // Greek omega, CJK, and a character beyond the Basic Multilingual Plane.
  const std::string name =
      "b\xC3\xBC"
      "rde-\xD0\x96-\xCF\x89-\xE6\xBC\xA2-\xF0\x9F\x98\x80.bin";
  const fs::path on_disk = fs::path(this->dir.Path("")) / fs::path(std::u8string(name.begin(), name.end()));
  { std::ofstream(on_disk, std::ios::binary) << kEveryKindOfByte; }
  typename TypeParam::BlockFiles files;
  const Status opened = files.Open(this->dir.Path(name));
  ASSERT_TRUE(opened) << opened.Error().Reason;
  EXPECT_EQ(*this->ReadAll(files), kEveryKindOfByte);
}

TYPED_TEST(BlockFilesContract, APipeIsReadToItsEndWithoutASize) {
  typename TypeParam::Pipe pipe;
  typename TypeParam::BlockFiles files;
  ASSERT_TRUE(files.Open(pipe.Name()));
  std::thread writer([&] {
    EXPECT_TRUE(pipe.Write(kEveryKindOfByte));
    EXPECT_TRUE(pipe.Write(kEveryKindOfByte));
    pipe.Close();
  });
  const Result<std::string> all = this->ReadAll(files, 64);
  writer.join();
  ASSERT_TRUE(all) << all.Error().Reason;
  EXPECT_EQ(*all, kEveryKindOfByte + kEveryKindOfByte);
  EXPECT_FALSE(files.Size()) << "a pipe has no size";
  EXPECT_FALSE(files.Skip(1)) << "nor can it seek";
}

TYPED_TEST(BlockFilesContract, ABreakEndsTheWaitForAPipesData) {
  typename TypeParam::Pipe pipe;
  typename TypeParam::BlockFiles files;
  ASSERT_TRUE(files.Open(pipe.Name()));
  ASSERT_TRUE(pipe.Write("")) << "the writer is there, with nothing to say";
  typename TypeParam::Break brk;
  std::atomic<int> error{0};
  std::atomic<bool> ended{false};
  std::thread reader([&] {
    std::array<std::uint8_t, 8> buffer{};
    const Result<std::size_t> got = files.ReadSome(buffer);
    error = got ? 0 : got.Error().ErrorNumber;
    ended = true;
  });
  // Raised until the read ends: a break that lands before the read blocks
  // is taken when it comes to wait.
  while (!ended) {
    brk.Raise(reader.native_handle());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  reader.join();
  EXPECT_EQ(error, EINTR);
}

}  // namespace
}  // namespace emuload::testing
