// The console twin to a file or a pipe: every byte as it is, never a CR
// before an LF; and how much of a write's end waits for the rest of a
// UTF-8 character when the console takes UTF-16.
#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/wide_text.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

using platform::OwnedHandle;

/// Standard output and standard error led into a file for as long as this lives.
class StreamsIntoFile {
 public:
  explicit StreamsIntoFile(const std::string& path)
      : file_(::CreateFileW(platform::WideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0,
                            nullptr)),
        out_(::GetStdHandle(STD_OUTPUT_HANDLE)),
        err_(::GetStdHandle(STD_ERROR_HANDLE)) {
    ::SetStdHandle(STD_OUTPUT_HANDLE, file_.Get());
    ::SetStdHandle(STD_ERROR_HANDLE, file_.Get());
  }
  StreamsIntoFile(const StreamsIntoFile&) = delete;
  StreamsIntoFile& operator=(const StreamsIntoFile&) = delete;
  ~StreamsIntoFile() {
    ::SetStdHandle(STD_OUTPUT_HANDLE, out_);
    ::SetStdHandle(STD_ERROR_HANDLE, err_);
  }

 private:
  OwnedHandle file_;
  HANDLE out_;
  HANDLE err_;
};

TEST(WindowsConsole, ToAFileEveryByteGoesAsItIs) {
  TempDir dir;
  const std::string path = dir.Path("out.txt");
  const std::string bytes = "line\r\nlf\n\xC3\xBC\x1A end";
  {
    const StreamsIntoFile into(path);
    platform::WindowsConsole console;
    EXPECT_FALSE(console.ErrorsShowOnTheConsole());
    console.Write(bytes);
    console.WriteError("a note");
  }
  EXPECT_EQ(WholeFile(path), bytes + "emuload: a note\n");
}

TEST(WindowsConsole, AnUnfinishedUtf8CharacterAtTheEndWaitsForTheRest) {
  struct Case {
    const char* Bytes;
    std::size_t Cut;
  };
  const Case cases[] = {
      {"abc", 0},          {"ab\xC3", 1},        {"ab\xC3\xBC", 0},        {"\xE6\xBC", 2},
      {"\xE6\xBC\xA2", 0}, {"x\xF0\x9F\x98", 3}, {"x\xF0\x9F\x98\x80", 0}, {"\x80", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::CutUtf8Tail(c.Bytes), c.Cut) << c.Bytes;
  }
}

TEST(WideText, Utf8AndUtf16RoundTripAndWindowsErrorsReadAsErrnos) {
  const std::string text =
      "b\xC3\xBC"
      "rde \xD0\x96 \xF0\x9F\x98\x80";
  EXPECT_EQ(platform::Utf8Of(platform::WideOf(text)), text);
  EXPECT_EQ(platform::WideOf(text).size(), 10U) << "the emoji is two UTF-16 units";
  EXPECT_EQ(platform::ErrnoOf(ERROR_FILE_NOT_FOUND), ENOENT);
  EXPECT_EQ(platform::ErrnoOf(ERROR_PATH_NOT_FOUND), ENOENT);
  EXPECT_EQ(platform::ErrnoOf(ERROR_ACCESS_DENIED), EACCES);
  EXPECT_EQ(platform::ErrnoOf(ERROR_SHARING_VIOLATION), EACCES);
}

}  // namespace
}  // namespace emuload::testing
