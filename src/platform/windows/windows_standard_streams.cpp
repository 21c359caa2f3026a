#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>
#include <cstdio>

#include "platform/standard_streams.h"

namespace emuload::platform {
namespace {

struct StandardStream {
  DWORD Which;
  int Descriptor;
  DWORD Access;
};
constexpr std::array<StandardStream, 3> kStreams = {{
    {STD_INPUT_HANDLE, 0, GENERIC_READ},
    {STD_OUTPUT_HANDLE, 1, GENERIC_WRITE},
    {STD_ERROR_HANDLE, 2, GENERIC_WRITE},
}};

}  // namespace

// A stream that the parent left without a handle gets NUL, so nothing
// opened later stands in its place; every stream is binary, so an LF never
// becomes CR LF and an image from standard input keeps every byte.
void EnsureStandardStreams() {
  for (const StandardStream& stream : kStreams) {
    const HANDLE handle = ::GetStdHandle(stream.Which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
      const HANDLE nul =
          ::CreateFileW(L"NUL", stream.Access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (nul != INVALID_HANDLE_VALUE) {
        ::SetStdHandle(stream.Which, nul);
      }
    }
    (void)::_setmode(stream.Descriptor, _O_BINARY);
  }
}

}  // namespace emuload::platform
