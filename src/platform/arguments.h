#pragma once

#include <string>
#include <utility>
#include <vector>

#include "text/short_string.h"

namespace emuload::platform {

/// The words after the program name, read once from the process's
/// argument list.
class Arguments {
 public:
  Arguments() = default;
  explicit Arguments(std::vector<std::string> words) : words_(std::move(words)) {}

  [[nodiscard]] unsigned ArgCount() const { return static_cast<unsigned>(words_.size()); }
  /// The argument at `index` (from 1) as a ShortString; empty beyond the count.
  [[nodiscard]] text::ShortString ArgText(unsigned index) const {
    return InRange(index) ? text::ShortString(words_[index - 1]) : text::ShortString();
  }
  /// The whole argument at `index`, however long, for use as a file name.
  [[nodiscard]] std::string ArgWhole(unsigned index) const { return InRange(index) ? words_[index - 1] : ""; }

 private:
  [[nodiscard]] bool InRange(unsigned index) const { return index >= 1 && index <= words_.size(); }
  std::vector<std::string> words_;
};

}  // namespace emuload::platform
