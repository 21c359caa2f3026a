#include "text/wrapped.h"

#include <algorithm>

namespace emuload::text {

std::string Wrapped(std::string_view lead, std::string_view words, std::size_t indent, std::size_t width) {
  std::string text(lead);
  std::size_t line_start = 0;
  bool line_has_word = false;
  while (!words.empty()) {
    const std::size_t end = std::min(words.find(' '), words.size());
    const std::string_view word = words.substr(0, end);
    words.remove_prefix(std::min(end + 1, words.size()));
    const std::size_t column = text.size() - line_start;
    if (line_has_word && column + 1 + word.size() > width) {
      text += '\n';
      line_start = text.size();
      text.append(indent, ' ');
      line_has_word = false;
    }
    if (line_has_word) {
      text += ' ';
    }
    text += word;
    line_has_word = true;
  }
  text += '\n';
  return text;
}

}  // namespace emuload::text
