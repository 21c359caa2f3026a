#include "base/result.h"

#include <cstring>

namespace emuload {

Failure SystemFailure(int error_number) { return Failure{std::strerror(error_number), error_number}; }

Failure SystemFailure(const std::string& context, int error_number) {
  return Failure{context + ": " + std::strerror(error_number), error_number};
}

}  // namespace emuload
