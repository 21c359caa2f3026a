#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "link/port.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/file_id.h"
#include "port/device_table.h"
#include "port/port_choice.h"
#include "port/port_device.h"
#include "port/tracing_port.h"
#include "port/vcd_trace.h"

namespace emuload::port {

/// What `DevicePorts` is told about the run.
struct PortSettings {
  /// EMULOAD_PORT's value, null when unset.
  const char* Port = nullptr;
  /// EMULOAD_TRACE's value, null when unset.
  const char* Trace = nullptr;
  /// The image file of a programming run, which a trace must never overwrite.
  std::optional<std::string> ImageFile;
  /// A port already chosen (the window's simulated board with its memory
  /// file), taken instead of reading `Port`, which then names it in messages.
  std::optional<PortChoice> Chosen = std::nullopt;
  /// The image's identity where it is read through a descriptor that is
  /// open already (standard input, named "-"): compared with the trace and
  /// the memory file as a named image is by its name.
  std::optional<platform::FileId> ImageId = std::nullopt;
};

/// The real port source: the device of `devices` that EMULOAD_PORT selects,
/// with the trace of EMULOAD_TRACE laid over it. Owns what must be put right
/// when the program ends: the device (the simulated board's memory file, the
/// claim), the trace.
class DevicePorts final : public link::PortSource {
 public:
  /// Waits for a port that another program holds are reported on `console`.
  DevicePorts(const PortSettings& settings, platform::Clock& clock, platform::Console& console,
              const DeviceTable& devices = TheDevices());
  DevicePorts(const DevicePorts&) = delete;
  DevicePorts& operator=(const DevicePorts&) = delete;
  ~DevicePorts() override;

  /// A failure's reason is the user's whole line: the device that failed
  /// (parallel port, USB adapter, the simulated board's memory file, the
  /// trace) and why, with the fix where one is known; a real port's failure
  /// has the simulated board as its advice.
  Result<link::Port*> OpenPort() override;

  /// Ends the port's use on any path: writes the simulated board's memory
  /// back, reports protocol violations, completes the trace and releases the
  /// device. Gives the exit code, which becomes 1 when a completed run's
  /// board memory or trace could not be saved. A run refused with
  /// `exit_code` (neither 0 nor a break's) that stored nothing leaves the
  /// board memory file as it was, and makes none.
  int Finish(int exit_code);

 private:
  /// The trace's file, checked and opened with the user's own rights
  /// before the device (but one that needs borrowed rights) is opened;
  /// nothing is written into it yet.
  Result<std::unique_ptr<VcdTrace>> OpenTraceFile();
  /// The port as messages name it: the setting, or the default device.
  [[nodiscard]] std::string Name() const;

  std::string port_setting_;
  std::optional<std::string> trace_path_;
  std::optional<GuardedFile> image_;
  std::optional<PortChoice> chosen_;
  platform::Clock& clock_;
  platform::Console& console_;
  const DeviceTable& devices_;

  std::unique_ptr<OpenDevice> device_;
  std::unique_ptr<VcdTrace> trace_;
  std::unique_ptr<TracingPort> tracing_;
};

}  // namespace emuload::port
