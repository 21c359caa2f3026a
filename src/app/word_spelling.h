#pragma once

#include <span>
#include <string>
#include <string_view>

namespace emuload::app {

/// The word of `known` nearest to `word` in spelling (letters added, dropped,
/// changed or swapped; the leading dashes and the letter case aside), as `known`
/// spells it; empty when none is near enough to be what the user meant.
/// A known word that ends in '=' takes `word`'s value after its own '='.
[[nodiscard]] std::string NearestWord(std::string_view word, std::span<const std::string_view> known);

/// `word` with the dashes it begins with as hyphens: a word processor's
/// dashes ("—base=", "–slow": en and em dashes, the minus sign, the
/// hyphens of Unicode) as the '-' they stand for.
[[nodiscard]] std::string WithHyphens(std::string_view word);

/// The value words that must never be passed over, by their names without
/// dashes: a word that is none of the known words but begins with one of
/// these, in any case and after any dashes, was meant for it.
struct ValueWordName {
  std::string_view Name;         ///< "base"
  std::string_view Placeholder;  ///< what a value of it is called when none is seen: "ADDR"
  bool Number;                   ///< its value is a number, 0x for hexadecimal
  std::string_view Harm;         ///< what passing it over would do
};

/// The value word that `word` (lowered) was meant for, or null.
[[nodiscard]] const ValueWordName* MisspeltValueWord(std::string_view word);

/// The right spelling of `whole`, a misspelling of `name`'s word
/// ("-base:E000" gives "-base=0xE000"); `next` is the argument after it,
/// which a value spelt apart ("-base 0xE000") is, empty when there is none.
[[nodiscard]] std::string RightSpelling(const ValueWordName& name, std::string_view whole, std::string_view next);

/// Whether the right spelling of `whole` takes its value from `next`.
[[nodiscard]] bool ValueSpeltApart(const ValueWordName& name, std::string_view whole, std::string_view next);

}  // namespace emuload::app
