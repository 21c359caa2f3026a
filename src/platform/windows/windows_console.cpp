#include "platform/windows/windows_console.h"

#include <windows.h>

#include <algorithm>

#include "platform/windows/wide_text.h"

namespace emuload::platform {
namespace {

/// What every diagnostic line starts with on standard error.
constexpr std::string_view kDiagnosticPrefix = "emuload: ";
/// The most that one WriteFile or WriteConsoleW call is given.
constexpr std::size_t kMostPerCall = std::size_t{1} << 20;

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

/// Writes all of `bytes` to the file or pipe `handle`; gives up quietly on
/// an error, since console output must never stop a run.
void WriteBytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min(bytes.size(), kMostPerCall));
    if (::WriteFile(handle, bytes.data(), size, &written, nullptr) == 0 || written == 0) {
      return;
    }
    bytes.remove_prefix(written);
  }
}

void WriteWide(HANDLE handle, std::wstring_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    const auto size = static_cast<DWORD>(std::min(text.size(), kMostPerCall));
    if (::WriteConsoleW(handle, text.data(), size, &written, nullptr) == 0 || written == 0) {
      return;
    }
    text.remove_prefix(written);
  }
}

}  // namespace

std::size_t CutUtf8Tail(std::string_view bytes) {
  constexpr unsigned char kContinuationMask = 0xC0;
  constexpr unsigned char kContinuation = 0x80;
  // A character is at most four bytes: look back at most three.
  for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & kContinuationMask) == kContinuation) {
      continue;
    }
    std::size_t length = 1;
    if (byte >= 0xF0 && byte < 0xF8) {
      length = 4;
    } else if (byte >= 0xE0) {
      length = 3;
    } else if (byte >= 0xC0) {
      length = 2;
    }
    return length > back ? back : 0;
  }
  return 0;
}

WindowsConsole::WindowsConsole()
    : out_on_console_(IsConsole(::GetStdHandle(STD_OUTPUT_HANDLE))),
      err_on_console_(IsConsole(::GetStdHandle(STD_ERROR_HANDLE))),
      out_{::GetStdHandle(STD_OUTPUT_HANDLE), out_on_console_, {}},
      err_{::GetStdHandle(STD_ERROR_HANDLE), err_on_console_, {}} {}

void WindowsConsole::WriteTo(Stream& stream, std::string_view bytes) {
  if (stream.Handle == nullptr || stream.Handle == INVALID_HANDLE_VALUE) {
    return;
  }
  if (!stream.OnConsole) {
    WriteBytes(stream.Handle, bytes);
    return;
  }
  std::string text = std::move(stream.Pending);
  text += bytes;
  const std::size_t cut = CutUtf8Tail(text);
  stream.Pending = text.substr(text.size() - cut);
  text.resize(text.size() - cut);
  WriteWide(stream.Handle, WideOf(text));
}

void WindowsConsole::Write(std::string_view bytes) { WriteTo(out_, bytes); }

void WindowsConsole::WriteError(std::string_view line) {
  std::string text(kDiagnosticPrefix);
  text += line;
  text += '\n';
  WriteTo(err_, text);
}

}  // namespace emuload::platform
