#include "assembly/usage_text.h"

#include "port/device_table.h"
#include "port/port_usage.h"

namespace emuload::assembly {

app::PortUsage PortUsage() { return {port::PortUsageLines(), port::TheDevices().Default}; }

std::string UsageText() { return app::UsageText(PortUsage()); }

}  // namespace emuload::assembly
