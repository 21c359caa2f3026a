// Reads of a pipe that a break ends: a pipe that can be looked into, and
// the helper's reads for one that cannot (a handle that PeekNamedPipe
// refuses, as Wine's Unix pipes are; a file stands in for one here).
#include "platform/windows/pipe_reads.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <string>

#include "platform/windows/wide_text.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

using platform::OwnedHandle;

/// Everything `reader` gives from `pipe` in reads of up to 3 bytes.
std::string ReadAll(platform::BreakablePipeReader& reader, HANDLE pipe, HANDLE break_event) {
  std::string all;
  std::array<char, 3> buffer{};
  for (;;) {
    const Result<std::size_t> got = reader.Read(pipe, buffer.data(), buffer.size(), break_event);
    if (!got || *got == 0) {
      return all;
    }
    all.append(buffer.data(), *got);
  }
}

class PipeReads : public ::testing::Test {
 protected:
  OwnedHandle break_event{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  platform::BreakablePipeReader reader;
};

TEST_F(PipeReads, APipeIsReadToItsWritersEnd) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_NE(::CreatePipe(&read_end, &write_end, nullptr, 0), 0);
  const OwnedHandle pipe(read_end);
  OwnedHandle writer(write_end);
  DWORD written = 0;
  ASSERT_NE(::WriteFile(writer.Get(), "abc\r\ndefg", 9, &written, nullptr), 0);
  writer.Close();
  EXPECT_EQ(ReadAll(reader, pipe.Get(), break_event.Get()), "abc\r\ndefg");
}

TEST_F(PipeReads, ABreakEndsTheWaitAndOneRaisedBeforeItTooAtOnce) {
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  ASSERT_NE(::CreatePipe(&read_end, &write_end, nullptr, 0), 0);
  const OwnedHandle pipe(read_end);
  const OwnedHandle writer(write_end);
  ::SetEvent(break_event.Get());
  std::array<char, 4> buffer{};
  const Result<std::size_t> got = reader.Read(pipe.Get(), buffer.data(), buffer.size(), break_event.Get());
  ASSERT_FALSE(got);
  EXPECT_EQ(got.Error().ErrorNumber, EINTR);
}

TEST_F(PipeReads, AHandleThatCannotBeLookedIntoIsReadByTheHelper) {
  TempDir dir;
  const std::string path = dir.Path("stands-in.bin");
  { std::ofstream(path, std::ios::binary) << std::string(10000, 'x') << "end"; }
  const OwnedHandle file(
      ::CreateFileW(platform::WideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(file.Valid());
  DWORD available = 0;
  ASSERT_EQ(::PeekNamedPipe(file.Get(), nullptr, 0, nullptr, &available, nullptr), 0) << "no pipe to look into";
  EXPECT_EQ(ReadAll(reader, file.Get(), break_event.Get()), std::string(10000, 'x') + "end");
  ::SetEvent(break_event.Get());
  std::array<char, 4> buffer{};
  EXPECT_EQ(reader.Read(file.Get(), buffer.data(), buffer.size(), break_event.Get()).Error().ErrorNumber, EINTR);
}

}  // namespace
}  // namespace emuload::testing
