/*
 * Words a real port's failed open as the user's line, keeping its error number.
 */
#include "port/port_device.h"

#include "port/port_fixes.h"

namespace emuload::port {

Failure RealPortFailure(std::string_view noun, const Failure& reason) {
  return Failure{"cannot open " + std::string(noun) + " " + reason.Reason, reason.ErrorNumber, kSimulatedBoardAdvice};
}

}  // namespace emuload::port
