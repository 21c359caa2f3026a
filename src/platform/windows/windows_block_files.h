#pragma once

#include "platform/block_files.h"
#include "platform/windows/pipe_reads.h"
#include "platform/windows/wide_text.h"

namespace emuload::platform {

/// CreateFileW and ReadFile of a file or a pipe, by a UTF-8 name, on
/// Windows; `kStandardInputPath` opens standard input (there is no
/// /dev/stdin), a file from its start. The file stays open until `Close`,
/// the next `Open` or the object's end. A pipe is waited on for its data
/// without a time limit; a break (its event) ends the wait with EINTR.
class WindowsBlockFiles final : public BlockFiles {
 public:
  /// Waits ended by the break's own event.
  WindowsBlockFiles();
  /// Waits ended by `break_event`, which stays the caller's.
  explicit WindowsBlockFiles(void* break_event) : break_event_(break_event) {}

  Status Open(const std::string& name) override;
  Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer) override;
  bool Skip(std::uint64_t count) override;
  std::optional<std::uint64_t> Size() override;
  /// Closes the file that `Open` opened, if it is still open.
  void Close() {
    file_.Close();
    pipe_.Reset();
  }

 private:
  void* break_event_;
  OwnedHandle file_;
  bool stream_ = false;
  BreakablePipeReader pipe_;
};

}  // namespace emuload::platform
