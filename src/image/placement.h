#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/address_range.h"
#include "image/decoded.h"

namespace emuload::image {

/// Puts the bytes of a decoded file into the board memory: image address
/// base + k at board address k, for the addresses of the window base to
/// base + size - 1. It keeps which addresses hold a byte, and the lowest
/// and highest address given, inside the window or not, so that a file
/// meant for another window can be told which.
class Placement {
 public:
  /// What became of one byte.
  enum class Outcome {
    Stored,    ///< in the window; stored, or the same byte was there already
    Outside,   ///< outside the window; nothing stored
    Conflict,  ///< another byte was given for this address before; nothing stored
  };

  Placement(std::span<std::uint8_t> memory, std::uint32_t base);

  /// Stores `byte` at image address `address`.
  Outcome Put(std::uint64_t address, std::uint8_t byte);
  /// Notes addresses `first` to `last` as given without storing anything
  /// (a block that lies outside the window).
  void NoteGiven(std::uint64_t first, std::uint64_t last);

  /// The byte stored for image address `address`, which lies in the window.
  [[nodiscard]] std::uint8_t Held(std::uint64_t address) const;
  /// Whether image addresses `first` to `last` lie inside the window.
  [[nodiscard]] bool Inside(std::uint64_t first, std::uint64_t last) const;
  /// "0x0000-0x1FFF": the window in image addresses, for the messages.
  [[nodiscard]] std::string WindowText() const;

  /// The bytes stored, each address counted once.
  [[nodiscard]] std::size_t Bytes() const { return bytes_; }
  /// The stored addresses as ranges, lowest first, neighbours merged.
  [[nodiscard]] std::vector<AddressRange> Ranges() const;
  /// What the memory holds now.
  [[nodiscard]] Decoded Summary() const;
  /// The base of the one 8 KB-aligned window that holds every address
  /// given, when there is one and it is not this window's base.
  [[nodiscard]] std::optional<std::uint32_t> WindowHoldingAll() const;

 private:
  std::span<std::uint8_t> memory_;
  std::uint64_t base_;
  std::vector<bool> written_;
  std::size_t bytes_ = 0;
  std::optional<AddressRange> given_;
};

}  // namespace emuload::image
