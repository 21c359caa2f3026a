#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace emuload::text {

/// Length-prefixed text of 8-bit characters with a fixed capacity (at most
/// 255). Storing a longer text keeps the first characters that fit. It is a
/// plain value: copies are independent and nothing is allocated.
template <std::size_t Capacity>
class ShortStringOf {
  static_assert(Capacity >= 1 && Capacity <= 255, "a length byte holds 0 to 255");

 public:
  static constexpr std::size_t kCapacity = Capacity;

  constexpr ShortStringOf() = default;

  /// Takes the first Capacity bytes of `source`.
  constexpr explicit ShortStringOf(std::string_view source) {
    for (const char ch : source) {
      if (length_ == Capacity) {
        break;
      }
      chars_[length_++] = static_cast<std::uint8_t>(ch);
    }
  }

  [[nodiscard]] constexpr std::uint8_t Length() const { return length_; }

  /// Character at a position counted from 1, as the length-prefixed layout
  /// counts them; position 0 and positions past the length give 0.
  [[nodiscard]] constexpr std::uint8_t At(std::size_t position) const {
    return (position >= 1 && position <= length_) ? chars_[position - 1] : 0;
  }

  /// Appends one character; a full text stays as it is.
  constexpr void Append(std::uint8_t ch) {
    if (length_ < Capacity) {
      chars_[length_++] = ch;
    }
  }

  constexpr void Clear() { length_ = 0; }

  [[nodiscard]] std::string_view View() const { return {reinterpret_cast<const char*>(chars_.data()), length_}; }

  template <std::size_t Other>
  [[nodiscard]] constexpr bool operator==(const ShortStringOf<Other>& other) const {
    return std::equal(chars_.begin(), chars_.begin() + length_, other.chars_.begin(),
                      other.chars_.begin() + other.length_);
  }
  [[nodiscard]] bool operator==(std::string_view other) const { return View() == other; }

 private:
  template <std::size_t>
  friend class ShortStringOf;

  std::uint8_t length_ = 0;
  std::array<std::uint8_t, Capacity> chars_{};
};

/// The program's everyday text: up to 255 characters.
using ShortString = ShortStringOf<255>;

}  // namespace emuload::text
