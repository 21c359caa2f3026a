#include "port/vcd_trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <utility>

#include "link/connector.h"
#include "platform/file_id.h"

namespace emuload::port {
namespace {

/// VCD identifiers: D0-D7 are '!' to '(', the control lines follow.
constexpr char kDataId0 = '!';
constexpr std::array<const char*, 4> kControlNames = {"nSTROBE", "nAUTOFD", "nINIT", "nSELECTIN"};
constexpr char kControlId0 = ')';
constexpr std::size_t kBufferSize = 1 << 20;
/// A held write: the value in the low byte, the data register flag above
/// it, the time in the 55 bits above that (more than a year in nanoseconds).
constexpr unsigned kValueBits = 9;
constexpr std::uint64_t kDataFlag = std::uint64_t{1} << 8;
constexpr std::uint64_t kValueMask = 0xFF;
/// Permissions of a new trace file, before the umask.
constexpr mode_t kNewFileMode = 0666;
/// One time step: '#', up to 20 digits, a line end, and 8 lines of 3 characters.
constexpr std::size_t kMaxStepLength = 1 + 20 + 1 + 8 * 3;

char Level(bool high) { return high ? '1' : '0'; }

}  // namespace

VcdTrace::~VcdTrace() {
  if (file_ != nullptr) {
    (void)Close();
  }
}

Status VcdTrace::Open(const std::string& path, std::span<const GuardedFile> keep) {
  // Opened without truncating, so a file that must be kept is known as such
  // before a byte of it changes.
  constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  bool made = true;
  int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, kNewFileMode);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = ::open(path.c_str(), kFlags);
  }
  if (fd < 0) {
    return SystemFailure(errno);
  }
  const Result<platform::FileId> trace_id = platform::FileIdOf(fd);
  for (const GuardedFile& guarded : keep) {
    const Result<platform::FileId> guarded_id = platform::FileIdOf(guarded.Path);
    if (trace_id && guarded_id && *trace_id == *guarded_id) {
      ::close(fd);
      if (made) {
        ::unlink(path.c_str());
      }
      return Failure{"it is " + guarded.What +
                     " (the same file), which a trace would overwrite; choose another trace file"};
    }
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    return SystemFailure(error);
  }
  file_ = ::fdopen(fd, "w");
  if (file_ == nullptr) {
    const int error = errno;
    ::close(fd);
    return SystemFailure(error);
  }
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  errno = 0;
  std::fputs("$comment emuload parallel port lines at the connector $end\n", file_);
  std::fputs("$timescale 1 ns $end\n$scope module emuload $end\n", file_);
  for (int bit = 0; bit < 8; ++bit) {
    std::fprintf(file_, "$var wire 1 %c D%d $end\n", kDataId0 + bit, bit);
  }
  for (std::size_t line = 0; line < kControlNames.size(); ++line) {
    std::fprintf(file_, "$var wire 1 %c %s $end\n", static_cast<char>(kControlId0 + line), kControlNames[line]);
  }
  std::fputs("$upscope $end\n$enddefinitions $end\n", file_);
  // Made and touched now, so no store on the way through a pass waits for
  // memory to be found.
  held_.assign(room_ == 0 ? 1 : room_, 0);
  held_count_ = 0;
  FlushFile();
  return {};
}

void VcdTrace::Fail(Failure failure) {
  if (file_ != nullptr) {
    std::fclose(std::exchange(file_, nullptr));
  }
  held_ = {};
  held_count_ = 0;
  failure_ = std::move(failure);
  if (report_) {
    report_(*failure_);
  }
}

void VcdTrace::FlushFile() {
  if (std::fflush(file_) != 0 || std::ferror(file_) != 0) {
    const int error = errno;
    Fail(error != 0 ? SystemFailure(error) : Failure{"write error"});
  }
}

void VcdTrace::Flush() {
  if (file_ == nullptr) {
    return;
  }
  // The error number of the first write that fails, from stdio's own writes.
  errno = 0;
  WriteHeld();
  FlushFile();
}

void VcdTrace::Record(link::PortRegister reg, std::uint8_t value, std::uint64_t ns) {
  if (file_ == nullptr) {
    return;
  }
  if (any_ && ns <= last_ns_) {
    ns = last_ns_ + 1;
  }
  any_ = true;
  last_ns_ = ns;
  if (held_count_ == held_.size()) {
    WriteHeld();
  }
  held_[held_count_++] = ns << kValueBits | (reg == link::PortRegister::Data ? kDataFlag : 0) | value;
}

void VcdTrace::WriteHeld() {
  for (std::size_t index = 0; index < held_count_; ++index) {
    const std::uint64_t word = held_[index];
    const std::uint64_t ns = word >> kValueBits;
    const auto value = static_cast<std::uint8_t>(word & kValueMask);
    // Before the first write the lines are unknown; the first step says so.
    if (!first_written_) {
      std::fprintf(file_, "#%llu\n$dumpvars\n", static_cast<unsigned long long>(ns));
      for (int id = 0; id < 12; ++id) {
        std::fprintf(file_, "x%c\n", kDataId0 + id);
      }
      std::fputs("$end\n", file_);
      first_written_ = true;
    }
    char step[kMaxStepLength];
    char* out = step;
    *out++ = '#';
    out = std::to_chars(out, step + sizeof step, ns).ptr;
    *out++ = '\n';
    auto put = [&out](bool high, char id) {
      *out++ = Level(high);
      *out++ = id;
      *out++ = '\n';
    };
    if ((word & kDataFlag) != 0) {
      for (int bit = 0; bit < 8; ++bit) {
        put(((value >> bit) & 1U) != 0, static_cast<char>(kDataId0 + bit));
      }
    } else {
      const link::ControlLines lines = link::ConnectorLevels(value);
      put(lines.nStrobe, kControlId0);
      put(lines.nAutoFd, kControlId0 + 1);
      put(lines.nInit, kControlId0 + 2);
      put(lines.nSelectIn, kControlId0 + 3);
    }
    std::fwrite(step, 1, static_cast<std::size_t>(out - step), file_);
  }
  held_count_ = 0;
}

Status VcdTrace::Close() {
  if (file_ != nullptr) {
    Flush();
  }
  if (file_ != nullptr) {
    held_ = {};
    if (std::fclose(std::exchange(file_, nullptr)) != 0) {
      Fail(SystemFailure(errno));
    }
  }
  if (failure_) {
    return *failure_;
  }
  return {};
}

}  // namespace emuload::port
