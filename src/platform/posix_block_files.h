#pragma once

#include "platform/block_files.h"

namespace emuload::platform {

/// open(2) and read(2). The file stays open until the object goes.
class PosixBlockFiles final : public BlockFiles {
 public:
  PosixBlockFiles() = default;
  PosixBlockFiles(const PosixBlockFiles&) = delete;
  PosixBlockFiles& operator=(const PosixBlockFiles&) = delete;
  ~PosixBlockFiles() override;

  Status Open(const std::string& name) override;
  Result<std::size_t> ReadSome(std::span<std::uint8_t> buffer) override;

 private:
  int fd_ = -1;
};

}  // namespace emuload::platform
