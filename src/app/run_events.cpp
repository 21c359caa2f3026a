#include "app/run_events.h"

namespace emuload::app {

RunEvents& NoEvents() {
  static RunEvents none;
  return none;
}

}  // namespace emuload::app
