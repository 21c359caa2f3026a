#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "link/port.h"
#include "platform/file_id.h"

namespace emuload::port {

/// A file that a trace must never overwrite, with the words that name it
/// in a message ("the image file image.bin").
struct GuardedFile {
  std::string Path;
  std::string What;
  /// Its identity where it is read through a descriptor that is already
  /// open (standard input); else `Path`'s, when the check is made.
  std::optional<platform::FileId> Id = std::nullopt;
};

/// Whether `id` is the identity of `guarded` (the same file, however it is
/// reached).
[[nodiscard]] bool IsGuarded(const GuardedFile& guarded, const platform::FileId& id);

/// A value change dump (IEEE 1364) of the connector's lines: D0-D7,
/// nSTROBE, nAUTOFD, nINIT and nSELECTIN, one time step per port write.
/// Each step restates every line of the register written, so a reader can
/// tell each write apart, repeated values included.
///
/// Writes are held in memory as they come, a few nanoseconds each, and put
/// into the file by `Flush`, which the port calls where the run waits for
/// its lines (each dot of a pass, each step of the line test), never
/// between the holds of a slow pass, which formatting would lengthen. The
/// header is in the file from the start, and every write into the file
/// ends at a line's end, so a run that is killed leaves a trace of whole
/// lines, everything up to its last flush. Room for a whole run's writes is
/// made when the trace is opened; a trace that outgrows it before a flush
/// writes out what it holds and goes on.
///
/// A write that fails stops the trace for good: the failure is reported
/// once, when it happens, and `Close` gives it again. A FIFO whose reader
/// takes nothing for a second stops it too, so that a reader never holds
/// up the run, nor its end.
class VcdTrace {
 public:
  /// Writes held before any is put into the file: more than a programming
  /// run makes (its opening, 8192 x 21 stores and its closing).
  static constexpr std::size_t kRunWrites = std::size_t{1} << 18;
  /// Told of the write failure that stopped the trace, once.
  using FailureReport = std::function<void(const Failure&)>;

  /// `held_writes` is the room made when the trace is opened.
  explicit VcdTrace(std::size_t held_writes = kRunWrites, FailureReport report = {})
      : room_(held_writes), report_(std::move(report)) {}
  VcdTrace(const VcdTrace&) = delete;
  VcdTrace& operator=(const VcdTrace&) = delete;
  ~VcdTrace();

  /// `OpenFile`, then `Start`.
  Status Open(const std::string& path, std::span<const GuardedFile> keep = {});
  /// Opens the file that is there (`OpenTraceFile`: a regular file,
  /// /dev/null or a FIFO that a reader holds; anything else is refused
  /// before it is opened) and refuses one that is a file of `keep`; a
  /// missing file is not made yet, only its folder checked. Nothing is
  /// written or emptied.
  Status OpenFile(const std::string& path, std::span<const GuardedFile> keep = {});
  /// Refuses the file when it is one of `keep` (all that must be kept,
  /// known once the port's device is open: the board's memory file), makes
  /// a missing one, then empties a regular file and writes the header into
  /// it. A header that cannot be written is a write failure, not a refusal.
  Status Start(std::span<const GuardedFile> keep = {});
  /// Records one write at `ns` after the trace began; times are made to
  /// increase strictly, by one nanosecond where the clock has not moved.
  void Record(link::PortRegister reg, std::uint8_t value, std::uint64_t ns);
  /// Puts the held writes into the file and hands them to the system, so
  /// they outlive the process.
  void Flush();
  /// Writes what is held and closes the file; fails when it could not be
  /// written whole.
  Status Close();

 private:
  /// Opens the file at `path_` (making it with `make`) and refuses it as
  /// `Guard` does.
  Status Take(std::span<const GuardedFile> keep, bool make);
  /// Refuses the open file, and removes one made for it, when it is one of
  /// `keep`.
  Status Guard(std::span<const GuardedFile> keep);
  /// Adds whole lines (one step, or the header) to the text to write, where
  /// a write that a kill cuts short cannot cut them.
  void Put(std::string_view lines);
  /// Formats the held writes into the text to write and empties the store.
  void FormatHeld();
  /// Writes the formatted text, whole lines, into the file; a failure
  /// stops the trace.
  void WriteOut();
  /// Waits until the FIFO's reader makes room, until `deadline_ms` of the
  /// monotonic clock; false when it made none by then.
  [[nodiscard]] bool WaitForRoom(std::int64_t deadline_ms) const;
  /// Stops the trace after the failed write that `failure` tells of.
  void Fail(Failure failure);
  /// Closes the file and removes it where this trace made it.
  void Drop();

  int fd_ = -1;
  std::string path_;
  bool made_ = false;
  bool regular_ = false;
  bool stream_ = false;
  bool started_ = false;
  /// Bytes in the file, all of them whole lines.
  std::uint64_t written_ = 0;
  /// Formatted lines not yet in the file.
  std::string out_;
  /// The writes not yet formatted, each packed into one word: the time
  /// above `kValueBits`, whether it went to the data register, the value.
  std::size_t room_;
  std::vector<std::uint64_t> held_;
  std::size_t held_count_ = 0;
  std::uint64_t last_ns_ = 0;
  bool any_ = false;
  /// Whether the file has its first step, which also gives the lines'
  /// unknown levels before it.
  bool first_written_ = false;
  FailureReport report_;
  std::optional<Failure> failure_;
};

}  // namespace emuload::port
