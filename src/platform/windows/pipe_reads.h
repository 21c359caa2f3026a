#pragma once

#include <cstddef>
#include <memory>

#include "base/result.h"

namespace emuload::platform {

/// Reads of a pipe that wait for its data without a time limit and that a
/// break ends. The pipe is looked into (PeekNamedPipe) between waits on the
/// break. One that cannot be looked into (Wine gives a Unix pipe so, and no
/// read of it can be cancelled there) is read ahead by a helper thread of
/// its own, which the reads wait on together with the break.
class BreakablePipeReader {
 public:
  BreakablePipeReader();
  BreakablePipeReader(const BreakablePipeReader&) = delete;
  BreakablePipeReader& operator=(const BreakablePipeReader&) = delete;
  /// A helper still blocked in a read is left to end with its read (or the
  /// process), holding nothing of the reader's.
  ~BreakablePipeReader();

  /// One read of up to `size` bytes from `pipe` (the same pipe at every
  /// call until `Reset`): the count, 0 once the writer has gone and nothing
  /// is left, or the failure; EINTR when the manual-reset `break_event` is
  /// set before or during the wait.
  Result<std::size_t> Read(void* pipe, void* data, std::size_t size, void* break_event);
  /// Forgets the pipe (and its helper), for another one.
  void Reset();

 private:
  struct Pump;
  std::shared_ptr<Pump> pump_;
};

}  // namespace emuload::platform
