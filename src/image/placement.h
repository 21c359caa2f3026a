#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "image/address_range.h"
#include "image/decoded.h"
#include "image/refusal.h"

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
  /// The lowest and highest address given, inside the window or not.
  [[nodiscard]] std::optional<AddressRange> Given() const { return given_; }

 private:
  std::span<std::uint8_t> memory_;
  std::uint64_t base_;
  std::vector<bool> written_;
  std::size_t bytes_ = 0;
  std::optional<AddressRange> given_;
};

/// One decoding of a file into `memory` with window base `base`.
using DecodeAt = std::function<Result<Decoded, Refusal>(std::span<std::uint8_t> memory, std::uint32_t base)>;

/// The placement rule, which every format's result goes through: a file
/// whose data lies outside the window (its refusal gives `DataSpan`) but
/// all in one other window of the memory's size, aligned to it, is offered
/// that window's base (`SuggestedBase`) only if `decode`, run again with
/// it into a scratch memory, loads the file. Any other result is
/// `decode`'s as it is.
Result<Decoded, Refusal> DecodePlaced(std::span<std::uint8_t> memory, std::uint32_t base, const DecodeAt& decode);

}  // namespace emuload::image
