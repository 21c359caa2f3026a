// A file's identity on Windows (its volume's serial number and its file
// index) and the watch's stamp, whose times keep Windows' 100 ns steps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "platform/file_id.h"
#include "platform/file_stamp.h"
#include "platform/windows/wide_text.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

TEST(WindowsFileId, OneFileHoweverItIsSpelledAndNoOther) {
  TempDir dir;
  { std::ofstream(dir.Path("a.bin")) << "a"; }
  { std::ofstream(dir.Path("b.bin")) << "b"; }
  const Result<platform::FileId> a = platform::FileIdOf(dir.Path("a.bin"));
  ASSERT_TRUE(a);
  // If the index were 0 for every file, any two files on one volume would compare as the same
  // file.
  EXPECT_NE(a->Inode, 0U) << "a file index, not the 0 that st_ino gives";
  // Only the last name changes its case, while every `/` of the path becomes `\`, so one
  // comparison covers both differences.
  std::string other_spelling = dir.Path("A.BIN");
  for (char& c : other_spelling) {
    c = c == '/' ? '\\' : c;
  }
  EXPECT_EQ(platform::FileIdOf(other_spelling).Value(), *a);
  EXPECT_NE(platform::FileIdOf(dir.Path("b.bin")).Value(), *a);
  EXPECT_EQ(platform::FileIdOf(dir.Path("missing")).Error().ErrorNumber, ENOENT);
  // Opened through the wide call because the path is UTF-8. The identity found through a
  // descriptor must equal the one found through the path.
  const int fd = ::_wopen(platform::WideOf(dir.Path("a.bin")).c_str(), _O_RDONLY | _O_BINARY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(platform::FileIdOf(fd).Value(), *a) << "a C runtime descriptor";
  ::_close(fd);
}

TEST(WindowsFileStamp, AWriteTimeOneStepLaterIsAnotherStamp) {
  TempDir dir;
  const std::string path = dir.Path("fw.bin");
  { std::ofstream(path) << "first"; }
  // The right to write attributes is all that `SetFileTime` needs. The handle stays open across
  // both stamps, so it shares reading and writing with whoever else opens the file.
  const platform::OwnedHandle file(::CreateFileW(platform::WideOf(path).c_str(), FILE_WRITE_ATTRIBUTES,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                 nullptr));
  ASSERT_TRUE(file.Valid());
  FILETIME written{};
  ::GetSystemTimeAsFileTime(&written);
  // The time is set by hand before each stamp, so the difference does not hang on the clock's
  // resolution or on how fast the test runs.
  ASSERT_NE(::SetFileTime(file.Get(), nullptr, nullptr, &written), 0);
  const platform::FileStamp before = platform::StampOf(path);
  ASSERT_TRUE(before.Exists);
  EXPECT_EQ(before.Size, 5);
  written.dwLowDateTime += 1;  // 100 ns later, within the same second
  ASSERT_NE(::SetFileTime(file.Get(), nullptr, nullptr, &written), 0);
  const platform::FileStamp after = platform::StampOf(path);
  // One FILETIME step is 100 ns. A stamp cut to whole seconds, or even to microseconds, could give
  // 0 here and miss the change.
  EXPECT_EQ(after.ModifiedNs - before.ModifiedNs, 100);
  EXPECT_NE(after, before);
  // Size and identity are unchanged, so the write time alone tells the two stamps apart.
  EXPECT_EQ(after.Inode, before.Inode);
  EXPECT_FALSE(platform::StampOf(dir.Path("missing")).Exists);
}

}  // namespace
}  // namespace emuload::testing
