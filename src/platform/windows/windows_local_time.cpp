#include "platform/local_time.h"

namespace emuload::platform {

std::tm LocalTimeOf(std::time_t when) {
  std::tm local{};
  ::localtime_s(&local, &when);
  return local;
}

}  // namespace emuload::platform
