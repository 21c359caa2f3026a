#include "board/memory_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace emuload::board {
namespace {

/// Permissions of a new memory file, before the umask.
constexpr mode_t kNewFileMode = 0666;

}  // namespace

Status LoadMemory(const std::string& path, Memory& memory) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) {
      return {};
    }
    return SystemFailure(errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Failure{"not a regular file", 0};
  }
  if (info.st_size != static_cast<off_t>(memory.size())) {
    ::close(fd);
    return Failure{"holds " + std::to_string(info.st_size) + " bytes, not " + std::to_string(memory.size()), 0};
  }
  std::size_t done = 0;
  while (done < memory.size()) {
    const ssize_t got = ::read(fd, memory.data() + done, memory.size() - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      const int error = got < 0 ? errno : EIO;
      ::close(fd);
      return SystemFailure(error);
    }
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return {};
}

Status SaveMemory(const std::string& path, const Memory& memory) {
  std::string temp_path = path + ".XXXXXX";
  std::vector<char> name(temp_path.begin(), temp_path.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    return SystemFailure(errno);
  }
  temp_path.assign(name.data());
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, kNewFileMode & ~mask);

  int error = 0;
  std::size_t done = 0;
  while (done < memory.size() && error == 0) {
    const ssize_t put = ::write(fd, memory.data() + done, memory.size() - done);
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      error = put < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(put);
  }
  if (error == 0 && ::fsync(fd) != 0) {
    error = errno;
  }
  if (::close(fd) != 0 && error == 0) {
    error = errno;
  }
  if (error == 0 && ::rename(temp_path.c_str(), path.c_str()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(temp_path.c_str());
    return SystemFailure(error);
  }
  return {};
}

}  // namespace emuload::board
