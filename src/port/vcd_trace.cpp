#include "port/vcd_trace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <utility>

#include "link/connector.h"
#include "port/trace_file.h"

namespace emuload::port {
namespace {

/// VCD identifiers: D0-D7 are '!' to '(', the control lines follow.
constexpr char kDataId0 = '!';
constexpr int kLineCount = 12;
constexpr std::array<const char*, 4> kControlNames = {"nSTROBE", "nAUTOFD", "nINIT", "nSELECTIN"};
constexpr char kControlId0 = ')';
/// The text held before it is written: more than a dot's writes take.
constexpr std::size_t kOutRoom = std::size_t{1} << 20;
/// A held write: the value in the low byte, the data register flag above
/// it, the time in the 55 bits above that (more than a year in nanoseconds).
constexpr unsigned kValueBits = 9;
constexpr std::uint64_t kDataFlag = std::uint64_t{1} << 8;
constexpr std::uint64_t kValueMask = 0xFF;
/// One time step: '#', up to 20 digits, a line end, and 8 lines of 3 characters.
constexpr std::size_t kMaxStepLength = 1 + 20 + 1 + 8 * 3;
/// Where the kernel may cut a write into a file that a kill (SIGKILL)
/// interrupts: at the end of each page of the file (4 KB, or a multiple of
/// it).
constexpr std::uint64_t kTornAt = 4096;
/// How long a FIFO's reader may take nothing before the trace stops.
constexpr std::int64_t kReaderPatienceMs = 1000;

char Level(bool high) { return high ? '1' : '0'; }

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Header() {
  std::string text = "$comment emuload parallel port lines at the connector $end\n";
  text += "$timescale 1 ns $end\n$scope module emuload $end\n";
  for (int bit = 0; bit < 8; ++bit) {
    text += "$var wire 1 ";
    text += static_cast<char>(kDataId0 + bit);
    text += " D" + std::to_string(bit) + " $end\n";
  }
  for (std::size_t line = 0; line < kControlNames.size(); ++line) {
    text += "$var wire 1 ";
    text += static_cast<char>(kControlId0 + line);
    text += std::string(" ") + kControlNames[line] + " $end\n";
  }
  text += "$upscope $end\n$enddefinitions $end\n";
  return text;
}

}  // namespace

bool IsGuarded(const GuardedFile& guarded, const platform::FileId& id) {
  if (guarded.Id) {
    return *guarded.Id == id;
  }
  const Result<platform::FileId> guarded_id = platform::FileIdOf(guarded.Path);
  return guarded_id && *guarded_id == id;
}

namespace {

/// The refusal of a trace into the file of `info` where it is one of
/// `keep`. Only a file that the trace's writes would change can be one:
/// /dev/null as standard input and as the trace is no clash.
Status Refusal(std::span<const GuardedFile> keep, const struct stat& info, const platform::FileId& id) {
  if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode)) {
    return {};
  }
  for (const GuardedFile& guarded : keep) {
    if (IsGuarded(guarded, id)) {
      return Failure{"it is " + guarded.What +
                     " (the same file), which a trace would overwrite; choose another trace file"};
    }
  }
  return {};
}

}  // namespace

VcdTrace::~VcdTrace() {
  if (!started_) {
    Drop();  // refused on the way: nothing is left of it
  } else if (fd_ >= 0) {
    (void)Close();
  }
}

Status VcdTrace::Open(const std::string& path, std::span<const GuardedFile> keep) {
  if (Status opened = OpenFile(path, keep); !opened) {
    return opened;
  }
  return Start(keep);
}

Status VcdTrace::OpenFile(const std::string& path, std::span<const GuardedFile> keep) {
  // Opened without emptying it, so a file that must be kept is known as
  // such before a byte of it changes.
  path_ = path;
  return Take(keep, false);
}

Status VcdTrace::Take(std::span<const GuardedFile> keep, bool make) {
  const Result<TraceFile> file = OpenTraceFile(
      path_,
      [keep](const struct stat& info) {
        return Refusal(
            keep, info,
            platform::FileId{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)});
      },
      make);
  if (!file) {
    return file.Error();
  }
  fd_ = file->Fd;
  made_ = file->Made;
  regular_ = file->Regular;
  stream_ = file->Stream;
  return fd_ < 0 ? Status{} : Guard(keep);  // a missing one is made by Start
}

Status VcdTrace::Guard(std::span<const GuardedFile> keep) {
  // What was opened, however it was reached, is checked once more.
  struct stat opened {};
  const Result<platform::FileId> trace_id = platform::FileIdOf(fd_);
  if (::fstat(fd_, &opened) != 0 || !trace_id) {
    return {};
  }
  if (Status kept = Refusal(keep, opened, *trace_id); !kept) {
    Drop();
    return kept;
  }
  return {};
}

void VcdTrace::Drop() {
  if (fd_ >= 0) {
    ::close(std::exchange(fd_, -1));
    if (made_) {
      ::unlink(path_.c_str());
    }
  }
}

Status VcdTrace::Start(std::span<const GuardedFile> keep) {
  // A file that is there is checked against the files known now; a
  // missing one is made now, or what took its name meanwhile is checked.
  if (Status taken = fd_ >= 0 ? Guard(keep) : Take(keep, true); !taken) {
    return taken;
  }
  started_ = true;
  if (regular_ && ::ftruncate(fd_, 0) != 0) {
    Fail(SystemFailure(errno));
    return {};
  }
  out_.reserve(kOutRoom);
  Put(Header());
  // Made and touched now, so no store on the way through a pass waits for
  // memory to be found.
  held_.assign(room_ == 0 ? 1 : room_, 0);
  held_count_ = 0;
  WriteOut();
  return {};
}

void VcdTrace::Fail(Failure failure) {
  if (fd_ >= 0) {
    ::close(std::exchange(fd_, -1));
  }
  held_ = {};
  held_count_ = 0;
  out_ = {};
  failure_ = std::move(failure);
  if (report_) {
    report_(*failure_);
  }
}

bool VcdTrace::WaitForRoom(std::int64_t deadline_ms) const {
  for (;;) {
    const std::int64_t left = deadline_ms - NowMs();
    if (left <= 0) {
      return false;
    }
    if (port::WaitForRoom(fd_, left)) {
      return true;
    }
  }
}

void VcdTrace::WriteOut() {
  std::size_t done = 0;
  std::int64_t stalled_since = -1;
  // One write of whole lines; what it leaves is written on from a line's
  // middle only when a full disk or a slow reader cut it.
  while (done < out_.size()) {
    const ssize_t put = ::write(fd_, out_.data() + done, out_.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
      stalled_since = -1;
      continue;
    }
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put < 0 && errno == EAGAIN && stream_) {
      if (stalled_since < 0) {
        stalled_since = NowMs();
      }
      if (WaitForRoom(stalled_since + kReaderPatienceMs)) {
        continue;
      }
      Fail(Failure{"its reader has taken nothing for a second"});
      return;
    }
    const int error = put < 0 ? errno : EIO;
    if (regular_) {
      // The file keeps whole lines only: a write cut short is taken back
      // to the end of its last whole line.
      const std::size_t whole = out_.rfind('\n', done == 0 ? 0 : done - 1);
      const std::uint64_t keep = written_ + (done == 0 || whole == std::string::npos ? 0 : whole + 1);
      (void)::ftruncate(fd_, static_cast<off_t>(keep));
    }
    Fail(SystemFailure(error));
    return;
  }
  written_ += out_.size();
  out_.clear();
}

void VcdTrace::Put(std::string_view lines) {
  // A write that a kill cuts short (SIGKILL) ends where a page of the file
  // ends, so no step may run across such a place: the empty lines that keep
  // it from it are nothing to a reader of the format.
  const std::uint64_t at = (written_ + out_.size()) % kTornAt;
  if (regular_ && at != 0 && at + lines.size() > kTornAt) {
    out_.append(kTornAt - at, '\n');
  }
  out_.append(lines);
}

void VcdTrace::Flush() {
  if (fd_ < 0) {
    return;
  }
  FormatHeld();
  WriteOut();
}

void VcdTrace::Record(link::PortRegister reg, std::uint8_t value, std::uint64_t ns) {
  if (fd_ < 0) {
    return;
  }
  if (any_ && ns <= last_ns_) {
    ns = last_ns_ + 1;
  }
  any_ = true;
  last_ns_ = ns;
  if (held_count_ == held_.size()) {
    FormatHeld();
    WriteOut();
    if (fd_ < 0) {
      return;
    }
  }
  held_[held_count_++] = ns << kValueBits | (reg == link::PortRegister::Data ? kDataFlag : 0) | value;
}

void VcdTrace::FormatHeld() {
  for (std::size_t index = 0; index < held_count_; ++index) {
    const std::uint64_t word = held_[index];
    const std::uint64_t ns = word >> kValueBits;
    const auto value = static_cast<std::uint8_t>(word & kValueMask);
    char step[kMaxStepLength];
    // Before the first write the lines are unknown; the first step says so.
    if (!first_written_) {
      std::string unknown = "#";
      unknown.append(step, std::to_chars(step, step + sizeof step, ns).ptr);
      unknown += "\n$dumpvars\n";
      for (int id = 0; id < kLineCount; ++id) {
        unknown += 'x';
        unknown += static_cast<char>(kDataId0 + id);
        unknown += '\n';
      }
      unknown += "$end\n";
      Put(unknown);
      first_written_ = true;
    }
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
    Put(std::string_view(step, static_cast<std::size_t>(out - step)));
  }
  held_count_ = 0;
}

Status VcdTrace::Close() {
  if (fd_ >= 0) {
    Flush();
  }
  if (fd_ >= 0) {
    held_ = {};
    if (::close(std::exchange(fd_, -1)) != 0) {
      Fail(SystemFailure(errno));
    }
  }
  if (failure_) {
    return *failure_;
  }
  return {};
}

}  // namespace emuload::port
