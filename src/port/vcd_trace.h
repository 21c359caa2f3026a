#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "link/port.h"

namespace emuload::port {

/// A file that a trace must never overwrite, with the words that name it
/// in a message ("the image file image.bin").
struct GuardedFile {
  std::string Path;
  std::string What;
};

/// A value change dump (IEEE 1364) of the connector's lines: D0-D7,
/// nSTROBE, nAUTOFD, nINIT and nSELECTIN, one time step per port write.
/// Each step restates every line of the register written, so a reader can
/// tell each write apart, repeated values included.
///
/// Writes are held in memory as they come, a few nanoseconds each, and put
/// into the file by `Flush`, which the port calls where the run waits for
/// its lines (each dot of a pass, each step of the line test), never
/// between the holds of a slow pass, which formatting would lengthen. The
/// header is in the file from the start, so a run that is killed leaves a
/// trace of everything up to its last flush. Room for a whole run's writes
/// is made when the trace is opened; a trace that outgrows it before a
/// flush writes out what it holds and goes on.
///
/// A write that fails stops the trace for good: the failure is reported
/// once, when it happens, and `Close` gives it again.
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

  /// Creates or empties the file and writes the header into it. A path that
  /// turns out to be one of `keep` (the same file, however it is reached) is
  /// refused before anything is written; a file made for it is removed. A
  /// header that cannot be written is a write failure, not a refusal.
  Status Open(const std::string& path, std::span<const GuardedFile> keep = {});
  /// Records one write at `ns` after the trace began; times are made to
  /// increase strictly, by one nanosecond where the clock has not moved.
  void Record(link::PortRegister reg, std::uint8_t value, std::uint64_t ns);
  /// Puts the held writes into the file and hands them to the system, so
  /// they outlive the process.
  void Flush();
  /// Writes what is held, flushes and closes the file; fails when it could
  /// not be written whole.
  Status Close();
  /// Whether a write failed, which stopped the trace.
  [[nodiscard]] bool Failed() const { return failure_.has_value(); }

 private:
  /// Formats the held writes into the file and empties the store.
  void WriteHeld();
  /// Hands the file's buffer to the system; a failure stops the trace.
  void FlushFile();
  /// Stops the trace after the failed write that `failure` tells of.
  void Fail(Failure failure);

  std::FILE* file_ = nullptr;
  /// The writes not yet in the file, each packed into one word: the time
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
