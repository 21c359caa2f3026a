// The trace's file on Windows: a regular file (made where it is missing) or
// NUL for none. Windows has no FIFO of Linux's kind, so no trace is a
// stream that a reader may hold up.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cctype>
#include <cerrno>

#include "platform/windows/wide_text.h"
#include "port/trace_file.h"

namespace emuload::port {
namespace {

/// Not inherited by a child, bytes written as they are (no CR before LF).
constexpr int kWriteFlags = _O_WRONLY | _O_BINARY | _O_NOINHERIT;
constexpr int kNewFileMode = _S_IREAD | _S_IWRITE;
constexpr const char* kWhatTakesATrace = "; a trace goes into a regular file, or NUL for none";

/// Whether `path` names the null device, as Windows spells it: NUL, in any
/// letter case, or \\.\NUL.
bool IsNullDevice(std::string path) {
  for (char& c : path) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return path == "nul" || path == R"(\\.\nul)";
}

}  // namespace

Result<TraceFile> OpenTraceFile(const std::string& path, const std::function<Status(const struct stat&)>& check,
                                bool make) {
  const std::wstring wide = platform::WideOf(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Failure{std::string("it is a directory") + kWhatTakesATrace, EISDIR};
  }
  if (!make && attributes == INVALID_FILE_ATTRIBUTES && !IsNullDevice(path)) {
    // Made later, once nothing refuses the run; a missing folder is told now.
    const DWORD error = ::GetLastError();
    if (error == ERROR_PATH_NOT_FOUND) {
      return SystemFailure(ENOENT);
    }
    if (error == ERROR_FILE_NOT_FOUND) {
      TraceFile missing;
      missing.Missing = true;
      return missing;
    }
  }
  for (;;) {
    int fd = ::_wopen(wide.c_str(), kWriteFlags);
    if (fd < 0 && errno == ENOENT && !make) {
      TraceFile missing;  // gone since it was looked at: made later as a missing one is
      missing.Missing = true;
      return missing;
    }
    if (fd < 0 && errno == ENOENT) {
      fd = ::_wopen(wide.c_str(), kWriteFlags | _O_CREAT | _O_EXCL, kNewFileMode);
      if (fd < 0 && errno == EEXIST) {
        continue;  // made meanwhile: opened as it is
      }
      if (fd < 0) {
        return SystemFailure(errno);
      }
      return TraceFile{fd, true, true, false};
    }
    if (fd < 0) {
      return SystemFailure(errno);
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
      const int error = errno;
      ::_close(fd);
      return SystemFailure(error);
    }
    if (Status kept = check(opened); !kept) {
      ::_close(fd);
      return kept.Error();
    }
    if (S_ISREG(opened.st_mode) || IsNullDevice(path)) {
      return TraceFile{fd, false, S_ISREG(opened.st_mode), false};
    }
    ::_close(fd);
    return Failure{std::string("it is a device") + kWhatTakesATrace, EINVAL};
  }
}

bool WaitForRoom(int /*fd*/, std::int64_t /*timeout_ms*/) {
  return true;  // no trace is a stream here: the write that follows tells
}

}  // namespace emuload::port
