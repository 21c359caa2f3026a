#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace emuload::image {

/// Where an image file's bytes come from, front to back.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  /// Fills `buffer` with the file's next bytes until it is full or the file
  /// ends, and gives how many it got. A failure to read is the source's
  /// own to handle (it does not return).
  virtual std::size_t Read(std::span<std::uint8_t> buffer) = 0;
  /// Moves `count` bytes on, and gives how many it passed (fewer where the
  /// file ends first): by seeking where the source can, else by reading
  /// and dropping them.
  virtual std::uint64_t Skip(std::uint64_t count);
  /// The file's whole size where the source knows it without reading (a
  /// regular file); nothing otherwise.
  virtual std::optional<std::uint64_t> Size() { return std::nullopt; }
};

/// A file held in memory.
class SpanSource final : public ByteSource {
 public:
  explicit SpanSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t Read(std::span<std::uint8_t> buffer) override;
  std::uint64_t Skip(std::uint64_t count) override;
  std::optional<std::uint64_t> Size() override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

/// The first bytes of a file, read on from its source as far as a decoder asks.
class FileBytes {
 public:
  explicit FileBytes(ByteSource& source) : source_(source) {}

  /// Reads on until the first `size` bytes are held or the file has ended;
  /// whether they are held.
  bool Reach(std::size_t size);
  /// Reads the whole file; false when it is longer than `limit` bytes (the
  /// first `limit` are held then).
  bool ReachEnd(std::size_t limit);

  [[nodiscard]] std::span<const std::uint8_t> Bytes() const { return bytes_; }
  /// Whether the file has ended within the bytes held.
  [[nodiscard]] bool Ended() const { return ended_; }
  /// The source, for reading on past the bytes held without keeping them.
  [[nodiscard]] ByteSource& Source() { return source_; }

 private:
  ByteSource& source_;
  std::vector<std::uint8_t> bytes_;
  bool ended_ = false;
};

}  // namespace emuload::image
