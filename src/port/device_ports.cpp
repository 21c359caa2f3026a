#include "port/device_ports.h"

#include "board/memory_file.h"
#include "platform/privileges.h"
#include "port/io_port.h"
#include "port/port_choice.h"
#include "port/ppdev_port.h"

namespace emuload::port {

DevicePorts::DevicePorts(const char* port_setting, const char* trace_setting, platform::Clock& clock)
    : port_setting_(port_setting == nullptr ? "" : port_setting), clock_(clock) {
  if (trace_setting != nullptr && *trace_setting != '\0') {
    trace_path_ = trace_setting;
  }
}

DevicePorts::~DevicePorts() = default;

std::string DevicePorts::Name() const { return port_setting_.empty() ? std::string(kDefaultDevice) : port_setting_; }

Result<std::unique_ptr<link::Port>> DevicePorts::OpenDevice(std::unique_ptr<board::SimBoard>& board,
                                                            std::string& memory_path) {
  const Result<PortChoice> choice = ParsePortChoice(port_setting_.c_str());
  if (!choice) {
    return Failure{Name() + ": " + choice.Error().Reason, 0};
  }
  switch (choice->Type) {
    case PortChoice::Kind::Ppdev:
      return PpdevPort::Open(choice->Path);
    case PortChoice::Kind::DirectIo:
      return IoPort::Open(choice->Base);
    case PortChoice::Kind::Simulated:
      break;
  }
  board = std::make_unique<board::SimBoard>();
  memory_path = choice->Path;
  return std::unique_ptr<link::Port>(std::make_unique<board::SimBoardPort>(*board));
}

Result<link::Port*> DevicePorts::OpenPort() {
  // Everything is made in locals first: a failure on the way releases what
  // was gained and leaves nothing for Finish to save.
  std::unique_ptr<board::SimBoard> board;
  std::string memory_path;
  Result<std::unique_ptr<link::Port>> device = OpenDevice(board, memory_path);
  if (!device) {
    return device.Error();
  }
  // The port is ours now; everything after this runs with the user's own rights.
  if (const Status dropped = platform::DropPrivileges(); !dropped) {
    return Failure{Name() + ": " + dropped.Error().Reason, dropped.Error().ErrorNumber};
  }
  if (!memory_path.empty()) {
    if (const Status loaded = board::LoadMemory(memory_path, board->memory()); !loaded) {
      return Failure{Name() + ": board memory file " + memory_path + " " + loaded.Error().Reason, 0};
    }
  }
  std::unique_ptr<VcdTrace> trace;
  if (trace_path_) {
    trace = std::make_unique<VcdTrace>();
    if (const Status opened = trace->Open(*trace_path_); !opened) {
      return Failure{Name() + ": trace file " + *trace_path_ + ": " + opened.Error().Reason, 0};
    }
  }

  board_ = std::move(board);
  device_ = std::move(*device);
  trace_ = std::move(trace);
  if (!memory_path.empty()) {
    memory_path_ = memory_path;
  }
  if (!trace_) {
    return device_.get();
  }
  tracing_ = std::make_unique<TracingPort>(*device_, *trace_, clock_);
  return tracing_.get();
}

int DevicePorts::Finish(int exit_code, platform::Console& console) {
  bool lost = false;
  if (board_ && memory_path_) {
    if (const Status saved = board::SaveMemory(*memory_path_, board_->memory()); !saved) {
      console.WriteError("emuload: cannot save board memory to " + *memory_path_ + ": " + saved.Error().Reason);
      lost = true;
    }
  }
  if (board_ && board_->violations().Total() != 0) {
    const board::Violations& v = board_->violations();
    console.WriteError("emuload: simulated board: " + std::to_string(v.Total()) +
                       " writes broke the protocol (control values outside the eight: " +
                       std::to_string(v.BadControlValue) + ", control bits 4-7 set: " + std::to_string(v.UnusedBits) +
                       ", stores in read mode: " + std::to_string(v.StoreInReadMode) + ")");
  }
  if (trace_) {
    if (const Status closed = trace_->Close(); !closed) {
      console.WriteError("emuload: cannot write trace file " + *trace_path_ + ": " + closed.Error().Reason);
      lost = true;
    }
  }
  tracing_.reset();
  device_.reset();
  return (lost && exit_code == 0) ? 1 : exit_code;
}

}  // namespace emuload::port
