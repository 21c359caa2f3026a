#pragma once

#include <memory>
#include <optional>
#include <string>

#include "board/sim_board.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/result.h"
#include "port/tracing_port.h"
#include "port/vcd_trace.h"

namespace emuload::port {

/// The real port source: the device that EMULOAD_PORT selects, with the
/// trace of EMULOAD_TRACE laid over it. Owns what must be put right when the
/// program ends: the simulated board's memory file, the trace, the claim.
class DevicePorts final : public link::PortSource {
 public:
  /// `port_setting` and `trace_setting` are the variables' values, null when unset.
  DevicePorts(const char* port_setting, const char* trace_setting, platform::Clock& clock);
  DevicePorts(const DevicePorts&) = delete;
  DevicePorts& operator=(const DevicePorts&) = delete;
  ~DevicePorts() override;

  Result<link::Port*> OpenPort() override;

  /// Ends the port's use on any path: writes the simulated board's memory
  /// back, reports protocol violations, completes the trace and releases the
  /// device. Gives the exit code, which becomes 1 when a completed run's
  /// board memory or trace could not be saved.
  int Finish(int exit_code, platform::Console& console);

 private:
  /// Makes the device that `port_setting_` names, with its board when simulated.
  Result<std::unique_ptr<link::Port>> OpenDevice(std::unique_ptr<board::SimBoard>& board, std::string& memory_path);

  /// The port as messages name it: the setting, or the default device.
  [[nodiscard]] std::string Name() const;

  std::string port_setting_;
  std::optional<std::string> trace_path_;
  platform::Clock& clock_;

  std::unique_ptr<board::SimBoard> board_;
  std::optional<std::string> memory_path_;
  std::unique_ptr<link::Port> device_;
  std::unique_ptr<VcdTrace> trace_;
  std::unique_ptr<TracingPort> tracing_;
};

}  // namespace emuload::port
