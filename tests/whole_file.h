#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace emuload::testing {

/// Bytes as the tests compare them: images and board memories.
using Bytes = std::vector<std::uint8_t>;

/// The whole of the file at `path`, as text or as a container of bytes
/// (`Bytes`, `std::vector<char>`); empty when it cannot be read, so that a
/// comparison with what was expected fails.
template <typename Contents = std::string>
Contents WholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return Contents(text.begin(), text.end());
}

}  // namespace emuload::testing
