#include "port/port_value.h"

namespace emuload::port {

std::string PortKeyword(std::string_view text) {
  std::string keyword(text.substr(0, text.find_first_of(":@")));
  for (char& c : keyword) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return keyword;
}

bool IsKeywordValue(std::string_view text, std::string_view keyword) {
  const std::string found = PortKeyword(text);
  return found == keyword && (found.size() == text.size() || text[found.size()] == ':');
}

}  // namespace emuload::port
