#include "port/device_ports.h"

#include <vector>

#include "platform/file_id.h"
#include "platform/privileges.h"
#include "port/io_port.h"
#if EMULOAD_HAS_FTDI
#include "port/ftdi_port.h"
#endif
#include "port/port_choice.h"
#include "port/port_fixes.h"
#include "port/ppdev_port.h"

namespace emuload::port {
namespace {

/// The device in the first line of its open failure.
std::string DeviceKind(PortChoice::Kind kind) {
  switch (kind) {
    case PortChoice::Kind::Ftdi:
      return "USB adapter";
    case PortChoice::Kind::Simulated:
      return "the simulated board";
    default:
      return "parallel port";
  }
}

/// A real port that could not be opened: `reason` starts with its name;
/// the simulated board is the advice.
Failure RealPortFailure(PortChoice::Kind kind, const Failure& reason) {
  return Failure{"cannot open " + DeviceKind(kind) + " " + reason.Reason, reason.ErrorNumber, kSimulatedBoardAdvice};
}

/// Whether `memory_path` names the image file (the same file, however it is
/// reached), which saving the board's memory would overwrite.
bool NamesTheImage(const std::string& memory_path, const std::optional<std::string>& image_file) {
  if (!image_file) {
    return false;
  }
  const Result<platform::FileId> memory_id = platform::FileIdOf(memory_path);
  const Result<platform::FileId> image_id = platform::FileIdOf(*image_file);
  return memory_id && image_id && *memory_id == *image_id;
}

}  // namespace

DevicePorts::DevicePorts(const PortSettings& settings, platform::Clock& clock, platform::Console& console)
    : port_setting_(settings.Port == nullptr ? "" : settings.Port),
      image_file_(settings.ImageFile),
      clock_(clock),
      console_(console) {
  if (settings.Trace != nullptr && *settings.Trace != '\0') {
    trace_path_ = settings.Trace;
  }
}

DevicePorts::~DevicePorts() = default;

std::string DevicePorts::Name() const { return port_setting_.empty() ? std::string(kDefaultDevice) : port_setting_; }

Result<std::unique_ptr<link::Port>> DevicePorts::OpenDevice(std::unique_ptr<board::SimBoard>& board,
                                                            std::unique_ptr<board::MemoryFile>& memory_file) {
  const Result<PortChoice> choice = ParsePortChoice(port_setting_.c_str());
  if (!choice) {
    return Failure{"cannot use port " + Name() + ": " + choice.Error().Reason};
  }
  // Borrowed rights (a setuid start) serve direct I/O alone: they are
  // dropped before any other device is opened, and right after ioperm.
  Result<std::unique_ptr<link::Port>> io = Failure{};
  if (choice->Type == PortChoice::Kind::DirectIo) {
    io = IoPort::Open(choice->Base, console_);
    if (!io) {
      return RealPortFailure(choice->Type, io.Error());
    }
  }
  if (const Status dropped = platform::DropPrivileges(); !dropped) {
    return Failure{"cannot open " + DeviceKind(choice->Type) + " " + Name() + ": " + dropped.Error().Reason,
                   dropped.Error().ErrorNumber};
  }
  if (choice->Type == PortChoice::Kind::DirectIo) {
    return io;
  }
  if (choice->Type == PortChoice::Kind::Ppdev) {
    Result<std::unique_ptr<PpdevPort>> ppdev = PpdevPort::Open(choice->Path, console_);
    if (!ppdev) {
      return RealPortFailure(choice->Type, ppdev.Error());
    }
    return ppdev;
  }
  if (choice->Type == PortChoice::Kind::Ftdi) {
#if EMULOAD_HAS_FTDI
    Result<std::unique_ptr<FtdiPort>> adapter = FtdiPort::Open(FtdiChoice{choice->Path, choice->Channel});
    if (!adapter) {
      return RealPortFailure(choice->Type, adapter.Error());
    }
    return adapter;
#else
    return RealPortFailure(choice->Type,
                           Failure{Name() + ": this emuload was built without libftdi, so without USB adapters"});
#endif
  }
  if (!choice->Path.empty() && NamesTheImage(choice->Path, image_file_)) {
    return Failure{"cannot open the simulated board's memory file " + choice->Path + ": it is the image file " +
                   *image_file_ + " (the same file), which the saved memory would overwrite; choose another memory file"};
  }
  board = std::make_unique<board::SimBoard>();
  if (!choice->Path.empty()) {
    Result<std::unique_ptr<board::MemoryFile>> opened =
        board::MemoryFile::Open(choice->Path, board->memory(), console_);
    if (!opened) {
      return Failure{"cannot open the simulated board's memory file " + choice->Path + ": " + opened.Error().Reason,
                     opened.Error().ErrorNumber};
    }
    memory_file = std::move(*opened);
  }
  return std::unique_ptr<link::Port>(std::make_unique<board::SimBoardPort>(*board));
}

Result<link::Port*> DevicePorts::OpenPort() {
  // Everything is made in locals first: a failure on the way releases what
  // was gained and leaves nothing for Finish to save.
  std::unique_ptr<board::SimBoard> board;
  std::unique_ptr<board::MemoryFile> memory_file;
  Result<std::unique_ptr<link::Port>> device = OpenDevice(board, memory_file);
  if (!device) {
    return device.Error();
  }
  // The port is ours now, and everything after this runs with the user's own rights.
  std::unique_ptr<VcdTrace> trace;
  if (trace_path_) {
    std::vector<GuardedFile> keep;
    if (image_file_) {
      keep.push_back({*image_file_, "the image file " + *image_file_});
    }
    if (memory_file) {
      keep.push_back({memory_file->target(), "the board memory file " + memory_file->target()});
    }
    trace = std::make_unique<VcdTrace>();
    if (const Status opened = trace->Open(*trace_path_, keep); !opened) {
      return Failure{"cannot open trace file " + *trace_path_ + ": " + opened.Error().Reason};
    }
  }

  board_ = std::move(board);
  memory_file_ = std::move(memory_file);
  device_ = std::move(*device);
  trace_ = std::move(trace);
  if (!trace_) {
    return device_.get();
  }
  tracing_ = std::make_unique<TracingPort>(*device_, *trace_, clock_);
  return tracing_.get();
}

int DevicePorts::Finish(int exit_code) {
  bool lost = false;
  if (board_ && memory_file_) {
    if (const Status saved = memory_file_->Save(board_->memory()); !saved) {
      console_.WriteError("cannot save board memory to " + memory_file_->target() + ": " + saved.Error().Reason);
      lost = true;
    }
  }
  if (board_ && board_->violations().Total() != 0) {
    const board::Violations& v = board_->violations();
    console_.WriteError("simulated board: " + std::to_string(v.Total()) +
                        " writes broke the protocol (control values outside the eight: " +
                        std::to_string(v.BadControlValue) + ", control bits 4-7 set: " + std::to_string(v.UnusedBits) +
                        ", stores in read mode: " + std::to_string(v.StoreInReadMode) + ")");
  }
  if (trace_) {
    if (const Status closed = trace_->Close(); !closed) {
      console_.WriteError("cannot write trace file " + *trace_path_ + ": " + closed.Error().Reason);
      lost = true;
    }
  }
  tracing_.reset();
  trace_.reset();
  device_.reset();
  board_.reset();
  // The memory file's lock goes last, once its contents are on disk.
  memory_file_.reset();
  return (lost && exit_code == 0) ? 1 : exit_code;
}

}  // namespace emuload::port
