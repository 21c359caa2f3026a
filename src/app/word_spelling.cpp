#include "app/word_spelling.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace emuload::app {
namespace {

/// The value words, made once: a -format= value is named by the words of
/// the table of formats ("raw|ihex|srec|elf").
const std::array<ValueWordName, 4>& ValueWordNames() {
  static const std::string format_words = FormatWords("", "|", "|");
  static const std::array<ValueWordName, 4> names = {{
      {"base", "ADDR", true, "that would program the wrong addresses"},
      {"port", "PORT", false, "that would open another port"},
      {"fill", "BYTE", true, "that would fill the board with the wrong byte"},
      {"format", format_words, false, "that would read the image in another format"},
  }};
  return names;
}
/// A known word this many edits or fewer away is taken as meant; a short
/// word needs a closer match.
constexpr std::size_t kMostEdits = 2;
constexpr std::size_t kLettersPerEdit = 3;

/// The dashes that a word processor puts for a typed '-', in UTF-8: the
/// hyphen, the non-breaking hyphen, the figure, en and em dashes, the
/// horizontal bar, the minus sign, the small and the full-width hyphen-minus.
constexpr std::array<std::string_view, 9> kTypographicDashes = {"\xE2\x80\x90", "\xE2\x80\x91", "\xE2\x80\x92",
                                                                "\xE2\x80\x93", "\xE2\x80\x94", "\xE2\x80\x95",
                                                                "\xE2\x88\x92", "\xEF\xB9\xA3", "\xEF\xBC\x8D"};

std::string_view WithoutDashes(std::string_view word) {
  while (word.starts_with('-')) {
    word.remove_prefix(1);
  }
  return word;
}

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

/// Letters added, dropped, changed or swapped with their neighbour to make
/// `a` into `b`, in any case.
std::size_t Edits(std::string_view a, std::string_view b) {
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> d((a.size() + 1) * width);
  const auto at = [&d, width](std::size_t i, std::size_t j) -> std::size_t& { return d[i * width + j]; };
  for (std::size_t i = 0; i <= a.size(); ++i) {
    at(i, 0) = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    at(0, j) = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
      at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + (same ? 0 : 1)});
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1])) {
        at(i, j) = std::min(at(i, j), at(i - 2, j - 2) + 1);
      }
    }
  }
  return at(a.size(), b.size());
}

bool AllOf(std::string_view text, int (*test)(int)) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [test](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

}  // namespace

std::string WithHyphens(std::string_view word) {
  std::string hyphened;
  for (bool dash = true; dash;) {
    dash = false;
    if (word.starts_with('-')) {
      hyphened.push_back('-');
      word.remove_prefix(1);
      dash = true;
      continue;
    }
    for (const std::string_view typographic : kTypographicDashes) {
      if (word.starts_with(typographic)) {
        hyphened.push_back('-');
        word.remove_prefix(typographic.size());
        dash = true;
        break;
      }
    }
  }
  hyphened.append(word);
  return hyphened;
}

std::string NearestWord(std::string_view word, std::span<const std::string_view> known) {
  const std::size_t equals = word.find('=');
  const std::string_view name = WithoutDashes(word.substr(0, equals));
  const std::string_view value = equals == std::string_view::npos ? std::string_view() : word.substr(equals + 1);
  const std::size_t allowed = std::min(kMostEdits, std::max<std::size_t>(1, name.size() / kLettersPerEdit));
  std::string best;
  std::size_t best_edits = allowed + 1;
  for (const std::string_view candidate : known) {
    const bool takes_value = candidate.ends_with('=');
    if (takes_value != (equals != std::string_view::npos)) {
      continue;
    }
    const std::string_view candidate_name =
        WithoutDashes(takes_value ? candidate.substr(0, candidate.size() - 1) : candidate);
    const std::size_t edits = Edits(name, candidate_name);
    if (edits < best_edits) {
      best_edits = edits;
      best = std::string(candidate);
      if (takes_value) {
        best += value;
      }
    }
  }
  return best;
}

const ValueWordName* MisspeltValueWord(std::string_view word) {
  const std::string_view bare = WithoutDashes(word);
  // "format" before "fill" is no matter: no name begins with another.
  for (const ValueWordName& name : ValueWordNames()) {
    if (bare.starts_with(name.Name)) {
      return &name;
    }
  }
  return nullptr;
}

bool ValueSpeltApart(const ValueWordName& name, std::string_view whole, std::string_view next) {
  return WithoutDashes(whole).size() == name.Name.size() && !next.empty() && !next.starts_with('-');
}

std::string RightSpelling(const ValueWordName& name, std::string_view whole, std::string_view next) {
  std::string_view rest = WithoutDashes(whole).substr(name.Name.size());
  std::string_view value;
  if (const std::size_t separator = rest.find_first_of("=:"); separator != std::string_view::npos) {
    value = rest.substr(separator + 1);
  } else if (ValueSpeltApart(name, whole, next)) {
    value = next;
  } else if (name.Number &&
             (AllOf(rest, isxdigit) || (rest.size() > 2 && (rest.starts_with("0x") || rest.starts_with("0X"))))) {
    value = rest;  // "-baseE000" and "-base0xE000"
  }
  // Appended piece by piece: GCC 12 at -O2 takes a chain of + here for an
  // overlapping copy (-Wrestrict).
  std::string spelled(1, '-');
  spelled.append(name.Name);
  spelled.push_back('=');
  if (value.empty()) {
    spelled.append(name.Placeholder);
    return spelled;
  }
  // A number with hexadecimal letters and no 0x was meant in hexadecimal.
  if (name.Number && !AllOf(value, isdigit) && AllOf(value, isxdigit)) {
    spelled.append("0x");
  }
  spelled.append(value);
  return spelled;
}

}  // namespace emuload::app
