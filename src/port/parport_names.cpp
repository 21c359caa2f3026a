/*
 * Looks up a kernel parallel port by name and words it for messages.
 */
#include "port/parport_names.h"

#include <algorithm>

#include "text/numbers.h"

namespace emuload::port {

std::string HexText(unsigned value) { return text::HexText(value); }

// The pointer leads into `ports`, so it lasts only as long as that vector stays unchanged.
const KernelParport* FindParport(const std::vector<KernelParport>& ports, const std::string& name) {
  const auto found =
      std::find_if(ports.begin(), ports.end(), [&name](const KernelParport& p) { return p.Name == name; });
  return found == ports.end() ? nullptr : &*found;
}

// A base of 0 counts as no address.
std::string ParportDescription(const KernelParport* port, const std::string& name) {
  return "parallel port " + name + (port != nullptr && port->Base != 0 ? " at " + HexText(port->Base) : "");
}

}  // namespace emuload::port
