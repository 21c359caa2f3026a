#include "port/port_fixes.h"

#include <cerrno>

namespace emuload::port {

std::string PpdevFix(int error_number) {
  switch (error_number) {
    case EACCES:
    case EPERM:
      return kLpGroupFix;
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return kParportDriversFix;
    default:
      return {};
  }
}

}  // namespace emuload::port
