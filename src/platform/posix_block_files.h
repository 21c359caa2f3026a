#pragma once

#include "platform/block_files.h"

namespace emuload::platform {

/// open(2) and read(2) of a regular file, a FIFO or a pipe. The file stays
/// open until `Close`, the next `Open` or the object's end. A pipe is
/// waited on for its data (or its first writer) without a time limit; a
/// signal ends the wait (EINTR).
class PosixBlockFiles final : public BlockFiles {
 public:
  PosixBlockFiles() = default;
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
  int fd_ = -1;
  bool stream_ = false;
};

}  // namespace emuload::platform
