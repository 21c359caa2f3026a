#include "platform/posix_console.h"

#include <sys/stat.h>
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

bool OneTerminal() {
  struct stat out {};
  struct stat err {};
  return ::isatty(STDOUT_FILENO) != 0 && ::fstat(STDOUT_FILENO, &out) == 0 && ::fstat(STDERR_FILENO, &err) == 0 &&
         out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

}  // namespace

PosixConsole::PosixConsole() : one_terminal_(OneTerminal()) {}

void PosixConsole::Write(std::string_view bytes) { WriteAll(STDOUT_FILENO, bytes); }

void PosixConsole::WriteError(std::string_view line) {
  std::string text(kDiagnosticPrefix);
  text += line;
  text += '\n';
  WriteAll(STDERR_FILENO, text);
}

}  // namespace emuload::platform
