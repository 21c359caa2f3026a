// The standard streams on Windows: a stream that the parent left without a
// handle gets NUL, and every stream of the C runtime is binary.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include "platform/standard_streams.h"

namespace emuload::testing {
namespace {

TEST(WindowsStandardStreams, AMissingStreamGetsNulAndEveryStreamIsBinary) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, nullptr);
  platform::EnsureStandardStreams();
  const HANDLE given = ::GetStdHandle(STD_INPUT_HANDLE);
  ASSERT_NE(given, nullptr);
  ASSERT_NE(given, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetFileType(given), static_cast<DWORD>(FILE_TYPE_CHAR)) << "NUL";
  ::SetStdHandle(STD_INPUT_HANDLE, input);
  ::CloseHandle(given);
  for (const int fd : {0, 1, 2}) {
    EXPECT_EQ(::_setmode(fd, _O_BINARY), _O_BINARY) << "descriptor " << fd << " was binary already";
  }
}

}  // namespace
}  // namespace emuload::testing
