#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace emuload::fuzz {

/// The bytes at the head of a loader's fuzz input that give the window base.
constexpr std::size_t kBaseBytes = 4;

/// A loader's fuzz input: the window base that `-base=` would give, and the file.
struct BasedInput {
  std::uint32_t Base = 0;
  std::span<const std::uint8_t> File;
};

/// Splits a fuzz input: its first four bytes are the base, least significant
/// first, and the rest is the file. A shorter input is a base of what it
/// holds (the missing bytes zero) and an empty file.
inline BasedInput SplitBase(std::span<const std::uint8_t> input) {
  constexpr unsigned kBitsPerByte = 8;
  BasedInput based;
  const std::size_t head = input.size() < kBaseBytes ? input.size() : kBaseBytes;
  for (std::size_t i = 0; i < head; ++i) {
    based.Base |= std::uint32_t{input[i]} << (kBitsPerByte * i);
  }
  based.File = input.subspan(head);
  return based;
}

}  // namespace emuload::fuzz
