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
