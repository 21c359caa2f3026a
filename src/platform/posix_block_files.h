#pragma once

#include "platform/block_files.h"

namespace emuload::platform {

/// open(2) and read(2). The file stays open until `Close`, the next `Open`
/// or the object's end.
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
};

}  // namespace emuload::platform
