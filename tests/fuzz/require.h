#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace emuload::fuzz {

/// Ends the run with `what` on standard error when `holds` is false. A fuzz
/// target's broken rule must stop the process, as a crash does, so that
/// libFuzzer keeps the input and a replay fails; abort() does both.
inline void Require(bool holds, const std::string& what) {
  if (!holds) {
    std::fprintf(stderr, "fuzz rule broken: %s\n", what.c_str());
    std::abort();
  }
}

}  // namespace emuload::fuzz
