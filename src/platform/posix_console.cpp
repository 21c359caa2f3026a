#include "platform/posix_console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace emuload::platform {
namespace {

/// What every diagnostic line starts with on standard error.
constexpr std::string_view kDiagnosticPrefix = "emuload: ";

/// Writes all of `bytes` to `fd`, across short writes and EINTR; gives up
/// quietly on any other error, since console output must never stop a run.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void PosixConsole::Write(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

void PosixConsole::WriteError(std::string_view line) {
  std::string text(kDiagnosticPrefix);
  text += line;
  text += '\n';
  WriteAll(STDERR_FILENO, text);
}

}  // namespace emuload::platform
