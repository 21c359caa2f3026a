#include "port/device_ports.h"

#include <vector>

#include "platform/privileges.h"
#include "platform/program_end.h"
#include "port/port_choice.h"

namespace emuload::port {

DevicePorts::DevicePorts(const PortSettings& settings, platform::Clock& clock, platform::Console& console,
                         const DeviceTable& devices)
    : port_setting_(settings.Port == nullptr ? "" : settings.Port),
      chosen_(settings.Chosen),
      clock_(clock),
      console_(console),
      devices_(devices) {
  if (settings.Trace != nullptr && *settings.Trace != '\0') {
    trace_path_ = settings.Trace;
  }
  if (settings.ImageFile) {
    // Standard input is named "-" in messages, and known by its descriptor.
    image_ = settings.ImageId ? GuardedFile{*settings.ImageFile, "standard input, the image file", settings.ImageId}
                              : GuardedFile{*settings.ImageFile, "the image file " + *settings.ImageFile};
  }
}

DevicePorts::~DevicePorts() = default;

std::string DevicePorts::Name() const { return port_setting_.empty() ? devices_.Default : port_setting_; }

Result<std::unique_ptr<VcdTrace>> DevicePorts::OpenTraceFile() {
  // A write that fails is told at once; the run goes on without its trace.
  auto trace = std::make_unique<VcdTrace>(VcdTrace::kRunWrites, [this](const Failure& failure) {
    console_.WriteError("cannot write trace file " + *trace_path_ + ": " + failure.Reason +
                        "; the trace stops here, the run goes on");
  });
  std::vector<GuardedFile> keep;
  if (image_) {
    keep.push_back(*image_);
  }
  if (const Status opened = trace->OpenFile(*trace_path_, keep); !opened) {
    return Failure{"cannot open trace file " + *trace_path_ + ": " + opened.Error().Reason};
  }
  return trace;
}

Result<link::Port*> DevicePorts::OpenPort() {
  // Everything is made in locals first: a failure on the way releases what
  // was gained and leaves nothing for Finish to save.
  const Result<PortChoice> choice =
      chosen_ ? Result<PortChoice>(*chosen_) : ParsePortChoice(port_setting_.c_str(), devices_);
  if (!choice) {
    return Failure{"cannot use port " + Name() + ": " + choice.Error().Reason};
  }
  const PortDevice& device = *choice->Device;
  const OpenContext context{console_, image_};
  // Borrowed rights (a setuid start) serve the device that needs them
  // alone: they are dropped before anything else is opened, and right after
  // the one that needs them.
  Result<std::unique_ptr<OpenDevice>> opened = Failure{};
  if (device.NeedsBorrowedRights()) {
    opened = device.Open(Name(), choice->Settings, context);
    if (!opened) {
      return opened.Error();
    }
  }
  if (const Status dropped = platform::DropPrivileges(); !dropped) {
    return Failure{"cannot open " + std::string(device.Noun()) + " " + Name() + ": " + dropped.Error().Reason,
                   dropped.Error().ErrorNumber};
  }
  // Everything after this runs with the user's own rights. A trace that
  // cannot be had is refused before the port is touched.
  std::unique_ptr<VcdTrace> trace;
  if (trace_path_) {
    Result<std::unique_ptr<VcdTrace>> trace_file = OpenTraceFile();
    if (!trace_file) {
      return trace_file.Error();
    }
    trace = std::move(*trace_file);
  }
  if (!device.NeedsBorrowedRights()) {
    opened = device.Open(Name(), choice->Settings, context);
    if (!opened) {
      return opened.Error();
    }
  }
  if (trace) {
    // The device's own files (the board's memory) are known now; a missing
    // trace is made only now that nothing refuses the run.
    std::vector<GuardedFile> keep = (*opened)->KeptFiles();
    if (image_) {
      keep.push_back(*image_);
    }
    if (const Status started = trace->Start(keep); !started) {
      return Failure{"cannot open trace file " + *trace_path_ + ": " + started.Error().Reason};
    }
  }

  device_ = std::move(*opened);
  trace_ = std::move(trace);
  if (!trace_) {
    return &device_->Port();
  }
  tracing_ = std::make_unique<TracingPort>(device_->Port(), *trace_, clock_);
  return tracing_.get();
}

int DevicePorts::Finish(int exit_code) {
  bool lost = false;
  // A run that ended on its own refusal: neither a completed run nor a break.
  const bool refused = exit_code != 0 && exit_code != platform::kBreakExitCode;
  if (device_ && !device_->Finish(console_, refused)) {
    lost = true;
  }
  // A failed write was told when it happened.
  if (trace_ && !trace_->Close()) {
    lost = true;
  }
  tracing_.reset();
  trace_.reset();
  device_.reset();
  return (lost && exit_code == 0) ? 1 : exit_code;
}

}  // namespace emuload::port
