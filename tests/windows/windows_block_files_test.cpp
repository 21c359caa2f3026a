// Standard input as an image on Windows, where there is no /dev/stdin: the
// platform's own name for it opens it, a file from its start, every byte
// kept.
#include "platform/windows/windows_block_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <fstream>

#include "temp_dir.h"

namespace emuload::testing {
namespace {

TEST(WindowsBlockFiles, StandardInputOpensByTheStandardInputNameFromItsStart) {
  TempDir dir;
  const std::string path = dir.Path("image.bin");
  const std::string bytes("\x1A\r\n\0\xFF", 5);
  { std::ofstream(path, std::ios::binary) << bytes; }
  const platform::OwnedHandle file(
      ::CreateFileW(platform::WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file.Valid());
  LARGE_INTEGER past_start{};
  past_start.QuadPart = 2;
  ASSERT_NE(::SetFilePointerEx(file.Get(), past_start, nullptr, FILE_BEGIN), 0);
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, file.Get());
  platform::WindowsBlockFiles files;
  const Status opened = files.Open(std::string(platform::kStandardInputPath));
  ::SetStdHandle(STD_INPUT_HANDLE, input);
  ASSERT_TRUE(opened) << opened.Error().Reason;
  EXPECT_EQ(files.Size(), bytes.size());
  std::array<std::uint8_t, 16> buffer{};
  const Result<std::size_t> got = files.ReadSome(buffer);
  ASSERT_TRUE(got);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()), *got), bytes);
}

TEST(WindowsBlockFiles, ADeviceIsRefused) {
  platform::WindowsBlockFiles files;
  const Status nul = files.Open("NUL");
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.Error().Reason, "not a regular file or a pipe");
}

}  // namespace
}  // namespace emuload::testing
