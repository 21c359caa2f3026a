#pragma once

#include <chrono>
#include <string>

#include "platform/block_files.h"
#include "platform/console.h"

namespace emuload::platform {

/// open(2) and read(2) of a regular file, a FIFO or a pipe. The file stays
/// open until `Close`, the next `Open` or the object's end. A pipe is
/// waited on for its data without a time limit, in looks of 0.1 s each of
/// which ends as a signal would (EINTR), so that the caller sees a break
/// wherever it came; when no data has come for a second, `notices` (if
/// any) is told so once.
class PosixBlockFiles final : public BlockFiles {
 public:
  static constexpr std::chrono::milliseconds kQuietBeforeNotice{1000};

  explicit PosixBlockFiles(Console* notices = nullptr, std::chrono::milliseconds quiet = kQuietBeforeNotice)
      : notices_(notices), quiet_(quiet) {}
  PosixBlockFiles(const PosixBlockFiles&) = delete;
  PosixBlockFiles& operator=(const PosixBlockFiles&) = delete;
  ~PosixBlockFiles() override;

  Status Open(const std::string& name) override;
  Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer) override;
  bool Skip(std::uint64_t count) override;
  std::optional<std::uint64_t> Size() override;
  /// Closes the file that `Open` opened, if it is still open.
  void Close();

 private:
  /// Waits until the pipe has data or its writer is gone; EINTR on a signal.
  Status AwaitData();

  Console* notices_;
  std::chrono::milliseconds quiet_;
  int fd_ = -1;
  bool stream_ = false;
  bool noticed_ = false;
  std::string name_;
};

}  // namespace emuload::platform
