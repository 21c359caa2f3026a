#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace emuload::platform {

/// Result of a block read: the bytes delivered, or the error number.
struct ReadResult {
  std::size_t count = 0;
  int error = 0;  ///< errno of a failed read; EINTR when a signal broke in
};

/// Read-only access to the image file. An interface so it can be mocked out for tests.
class BlockFiles {
 public:
  virtual ~BlockFiles() = default;
  /// Opens the named file for reading; gives 0 or the error number. A
  /// directory is a file that cannot be opened (EISDIR).
  virtual int Open(const std::string& name) = 0;
  /// Reads into `buffer` until it is full or the file ends.
  virtual ReadResult Read(std::span<std::uint8_t> buffer) = 0;
};

/// open(2) and read(2). The file stays open until the object goes.
class PosixBlockFiles final : public BlockFiles {
 public:
  PosixBlockFiles() = default;
  PosixBlockFiles(const PosixBlockFiles&) = delete;
  PosixBlockFiles& operator=(const PosixBlockFiles&) = delete;
  ~PosixBlockFiles() override;

  int Open(const std::string& name) override;
  ReadResult Read(std::span<std::uint8_t> buffer) override;

 private:
  int fd_ = -1;
};

}  // namespace emuload::platform
