#include "app/device_ports.h"

#include <variant>

#include "app/port_choice.h"
#include "board/memory_file.h"
#include "platform/ppdev_port.h"
#include "platform/privileges.h"

namespace emuload::app {

DevicePorts::DevicePorts(const char* port_setting, const char* trace_setting, platform::Clock& clock)
    : port_setting_(port_setting == nullptr ? "" : port_setting), clock_(clock) {
  if (trace_setting != nullptr && *trace_setting != '\0') {
    trace_path_ = trace_setting;
  }
}

DevicePorts::~DevicePorts() = default;

link::Port& DevicePorts::OpenPort() {
  const auto parsed = ParsePortChoice(port_setting_.c_str());
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    throw link::PortOpenFailure(port_setting_, *error);
  }
  const auto& choice = std::get<PortChoice>(parsed);
  // Everything is made in locals first: a failure on the way releases what
  // was gained and leaves nothing for Finish to save.
  std::unique_ptr<board::SimBoard> board;
  std::unique_ptr<link::Port> device;
  std::string name = port_setting_;
  switch (choice.kind) {
    case PortChoice::Kind::Ppdev:
      device = std::make_unique<platform::PpdevPort>(choice.path);
      name = choice.path;
      break;
    case PortChoice::Kind::DirectIo:
      device = std::make_unique<platform::IoPort>(choice.base);
      break;
    case PortChoice::Kind::Simulated:
      board = std::make_unique<board::SimBoard>();
      device = std::make_unique<board::SimBoardPort>(*board);
      break;
  }
  // The port is ours now; everything after this runs with the user's own rights.
  if (const auto error = platform::DropPrivileges()) {
    throw link::PortOpenFailure(name, *error);
  }
  const bool keeps_memory = board && !choice.path.empty();
  if (keeps_memory) {
    if (const auto error = board::LoadMemory(choice.path, board->memory())) {
      throw link::PortOpenFailure(name, "board memory file " + choice.path + " " + *error);
    }
  }
  std::unique_ptr<platform::VcdTrace> trace;
  if (trace_path_) {
    trace = std::make_unique<platform::VcdTrace>();
    if (const auto error = trace->Open(*trace_path_)) {
      throw link::PortOpenFailure(name, "trace file " + *trace_path_ + ": " + *error);
    }
  }

  board_ = std::move(board);
  device_ = std::move(device);
  trace_ = std::move(trace);
  if (keeps_memory) {
    memory_path_ = choice.path;
  }
  if (!trace_) {
    return *device_;
  }
  tracing_ = std::make_unique<platform::TracingPort>(*device_, *trace_, clock_);
  return *tracing_;
}

int DevicePorts::Finish(int exit_code, platform::Console& console) {
  bool lost = false;
  if (board_ && memory_path_) {
    if (const auto error = board::SaveMemory(*memory_path_, board_->memory())) {
      console.WriteError("emuload: cannot save board memory to " + *memory_path_ + ": " + *error);
      lost = true;
    }
  }
  if (board_ && board_->violations().Total() != 0) {
    const board::Violations& v = board_->violations();
    console.WriteError(
        "emuload: simulated board: " + std::to_string(v.Total()) +
        " writes broke the protocol (control values outside the eight: " + std::to_string(v.bad_control_value) +
        ", control bits 4-7 set: " + std::to_string(v.unused_bits) +
        ", stores in read mode: " + std::to_string(v.store_in_read_mode) + ")");
  }
  if (trace_) {
    if (const auto error = trace_->Close()) {
      console.WriteError("emuload: cannot write trace file " + *trace_path_ + ": " + *error);
      lost = true;
    }
  }
  tracing_.reset();
  device_.reset();
  return (lost && exit_code == 0) ? 1 : exit_code;
}

}  // namespace emuload::app
