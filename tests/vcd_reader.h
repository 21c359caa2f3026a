#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "link/protocol.h"

namespace emuload::testing {

/// The names of the data lines, D0 to D7, in bit order.
inline constexpr std::array<const char*, 8> kDataLineNames = {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"};

/// One port write read back from a trace: the register and its value at the
/// connector's levels turned back into register bits.
struct TracedWrite {
  std::uint64_t TimeNs;
  bool IsData;  ///< data register, else control register
  std::uint8_t Value;
};

/// Reads the traces that emuload writes: each time step restates the lines
/// of the register written; the control value is rebuilt from the connector
/// levels by undoing the port's inversions. A trace that ends inside a line
/// is read up to its last whole line.
inline std::vector<TracedWrite> ReadTrace(const std::string& path, std::string* timescale = nullptr) {
  std::ifstream in(path);
  std::map<char, std::string> names;
  std::vector<TracedWrite> writes;
  std::string token;
  bool in_definitions = true;
  bool in_dumpvars = false;
  std::uint64_t now = 0;
  std::map<std::string, int> levels;  // the lines set at the current step
  auto flush = [&] {
    if (levels.empty()) {
      return;
    }
    if (levels.count("D0") != 0) {
      std::uint8_t value = 0;
      for (std::size_t bit = 0; bit < kDataLineNames.size(); ++bit) {
        value |= static_cast<std::uint8_t>(levels[kDataLineNames[bit]] << bit);
      }
      writes.push_back({now, true, value});
    } else {
      std::uint8_t pins = static_cast<std::uint8_t>(levels["nSTROBE"] | levels["nAUTOFD"] << 1 | levels["nINIT"] << 2 |
                                                    levels["nSELECTIN"] << 3);
      writes.push_back({now, false, static_cast<std::uint8_t>(pins ^ link::control::kInvertedBits)});
    }
    levels.clear();
  };
  std::string line;
  while (std::getline(in, line)) {
    if (in.eof()) {
      break;  // a last line without its line end was cut off (a full disk, a killed run)
    }
    std::istringstream words(line);
    if (in_definitions) {
      std::string word;
      words >> word;
      if (word == "$var") {
        std::string type, size, id, name;
        words >> type >> size >> id >> name;
        names[id[0]] = name;
      } else if (word == "$timescale" && timescale != nullptr) {
        std::string unit;
        std::getline(words, unit);
        *timescale = unit;
      } else if (word == "$enddefinitions") {
        in_definitions = false;
      }
      continue;
    }
    if (line == "$dumpvars") {
      in_dumpvars = true;
      continue;
    }
    if (line == "$end") {
      in_dumpvars = false;
      continue;
    }
    if (in_dumpvars || line.empty()) {
      continue;
    }
    if (line[0] == '#') {
      flush();
      now = std::stoull(line.substr(1));
      continue;
    }
    levels[names[line[1]]] = line[0] == '1' ? 1 : 0;
  }
  flush();
  return writes;
}

}  // namespace emuload::testing
