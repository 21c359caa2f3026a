#include "board/save_names.h"

#include <random>

namespace emuload::board {

std::string TempName(const std::string& target) {
  static std::mt19937 random(std::random_device{}());
  std::string name = target + std::string(kTempMark);
  std::uniform_int_distribution<std::size_t> pick(0, kTempLetters.size() - 1);
  for (std::size_t i = 0; i < kTempUnique.size(); ++i) {
    name += kTempLetters[pick(random)];
  }
  return name;
}

bool IsTempNameOf(std::string_view entry, std::string_view name) {
  if (entry.size() != name.size() + kTempAdded || !entry.starts_with(name) ||
      entry.substr(name.size(), kTempMark.size()) != kTempMark) {
    return false;
  }
  const std::string_view unique = entry.substr(name.size() + kTempMark.size());
  return unique.find_first_not_of(kTempLetters) == std::string_view::npos;
}

}  // namespace emuload::board
