#include "image/file_bytes.h"

#include <algorithm>
#include <array>

namespace emuload::image {
namespace {
/// How much more of a file each read asks for.
constexpr std::size_t kReadChunk = std::size_t{64} << 10;
}  // namespace

std::size_t SpanSource::Read(std::span<std::uint8_t> buffer) {
  const std::size_t count = std::min(buffer.size(), bytes_.size() - at_);
  std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, buffer.begin());
  at_ += count;
  return count;
}

std::uint64_t ByteSource::Skip(std::uint64_t count) {
  std::vector<std::uint8_t> dropped(static_cast<std::size_t>(std::min<std::uint64_t>(count, kReadChunk)));
  std::uint64_t passed = 0;
  while (passed < count) {
    const std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(count - passed, dropped.size()));
    const std::size_t got = Read(std::span(dropped).first(ask));
    passed += got;
    if (got < ask) {
      break;
    }
  }
  return passed;
}

std::uint64_t SpanSource::Skip(std::uint64_t count) {
  const std::size_t passed = static_cast<std::size_t>(std::min<std::uint64_t>(count, bytes_.size() - at_));
  at_ += passed;
  return passed;
}

bool FileBytes::Reach(std::size_t size) {
  while (bytes_.size() < size && !ended_) {
    const std::size_t had = bytes_.size();
    const std::size_t ask = std::min(kReadChunk, size - had);
    bytes_.resize(had + ask);
    const std::size_t got = source_.Read(std::span(bytes_).subspan(had));
    bytes_.resize(had + got);
    ended_ = got < ask;
  }
  return bytes_.size() >= size;
}

bool FileBytes::ReachEnd(std::size_t limit) {
  Reach(limit);
  if (ended_) {
    return true;
  }
  std::array<std::uint8_t, 1> probe{};
  ended_ = source_.Read(probe) == 0;
  return ended_;
}

}  // namespace emuload::image
