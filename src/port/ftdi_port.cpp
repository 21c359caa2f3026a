#include "port/ftdi_port.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/clock.h"
#include "platform/program_end.h"
#include "port/adapter_fixes.h"
#include "port/ftdi_claim.h"
#include "port/ftdi_library.h"
#include "port/port_fixes.h"
#include "text/numbers.h"

namespace emuload::port {
namespace {

/// The queue is sent once it holds this much, or holds the lines this long
/// (so the chip gets its slow passes in pieces and is never left idle), and
/// at every sync.
constexpr std::size_t kFlushBytes = 60000;
constexpr std::uint64_t kFlushHoldNs = 100'000'000;
/// The adapter sends its status this often while it has nothing to say:
/// every answer asked for is sent at once anyway (send-immediate), so the
/// longest there is keeps the pending reads from coming back empty.
constexpr unsigned char kLatencyMs = 255;
/// The chip's vendor requests that emuload makes itself (libftdi's ftdi.h).
constexpr std::uint8_t kResetRequest = SIO_RESET_REQUEST;
constexpr std::uint8_t kLatencyRequest = SIO_SET_LATENCY_TIMER_REQUEST;
constexpr std::uint8_t kBitModeRequest = SIO_SET_BITMODE_REQUEST;
constexpr unsigned kModeShift = 8;
/// After the claim: the chip reset (which empties both its buffers), the
/// latency timer, out of any bit mode (MPSSE, where an earlier run left
/// it), into MPSSE. libftdi's own opening, where it opens the adapter,
/// resets the chip itself.
const std::vector<FtdiRequest> kOpening = {
    {kResetRequest, SIO_RESET_SIO},
    {kLatencyRequest, kLatencyMs},
    {kBitModeRequest, BITMODE_RESET << kModeShift},
    {kBitModeRequest, BITMODE_MPSSE << kModeShift},
};
const std::vector<FtdiRequest> kOpeningAfterLibftdi(kOpening.begin() + 1, kOpening.end());
/// At the end: out of MPSSE, so the lines are the chip's inputs again.
const std::vector<FtdiRequest> kClosing = {{kBitModeRequest, BITMODE_RESET << kModeShift}};
/// At an end with commands still on their way: the chip's buffers emptied
/// first, the commands not yet carried out (SIO_TCOFLUSH) and the answers
/// not yet sent (SIO_TCIFLUSH), so nothing more reaches the board.
const std::vector<FtdiRequest> kBreakingOff = {
    {kResetRequest, SIO_TCOFLUSH},
    {kResetRequest, SIO_TCIFLUSH},
    {kBitModeRequest, BITMODE_RESET << kModeShift},
};
/// How long the chip may take to answer, beyond the holds on their way.
constexpr std::uint64_t kAnswerTimeoutNs = 5'000'000'000;
constexpr std::uint64_t kNsPerMs = 1'000'000;
/// libftdi's return code of ftdi_usb_open_string for no device found.
constexpr int kNoDevice = -3;
/// The device strings of an adapter by its USB port path, and by its bus
/// and device number.
constexpr std::string_view kPathPrefix = "p:";
constexpr std::string_view kNumberPrefix = "d:";
/// The largest bus or device number that "d:" takes.
constexpr std::uint64_t kMostUsbNumber = 0xFFFF;

/// "BUS/DEV" of "d:BUS/DEV", each decimal.
std::optional<std::pair<unsigned, unsigned>> BusAndDevice(std::string_view text) {
  const std::size_t slash = text.find('/');
  if (slash == std::string_view::npos) {
    return std::nullopt;
  }
  const auto bus = text::ParseUnsigned(text.substr(0, slash), text::Radix::Decimal, kMostUsbNumber);
  const auto device = text::ParseUnsigned(text.substr(slash + 1), text::Radix::Decimal, kMostUsbNumber);
  if (!bus || !device) {
    return std::nullopt;
  }
  return std::pair{static_cast<unsigned>(*bus), static_cast<unsigned>(*device)};
}

std::string Reason(ftdi_context* context) { return ftdi_get_error_string(context); }

ftdi_interface InterfaceOf(char channel) {
  switch (channel) {
    case 'B':
      return INTERFACE_B;
    case 'C':
      return INTERFACE_C;
    case 'D':
      return INTERFACE_D;
    default:
      return INTERFACE_A;
  }
}

/// What an adapter that the user may not open is told with.
std::string AccessHint() { return " (the adapter is there but may not be opened: " + AdapterAccessFix() + ")"; }
std::string DriverHint() {
  return " (the adapter is there but on a driver that libusb cannot use: " + AdapterDriverFix() + ")";
}

}  // namespace

Result<std::unique_ptr<FtdiPort>> FtdiPort::Open(const FtdiChoice& choice) {
  const std::string name = "ftdi" + (choice.Device.empty() ? std::string() : ":" + choice.Device) +
                           (choice.Channel == 'A' ? std::string() : std::string("@") + choice.Channel);
  ftdi_context* context = ftdi_new();
  if (context == nullptr) {
    return Failure{name + ": libftdi could not start"};
  }
  const auto fail = [&](const std::string& reason) {
    ftdi_free(context);
    return Failure{name + ": " + reason};
  };
  if (ftdi_set_interface(context, InterfaceOf(choice.Channel)) != 0) {
    return fail("no channel " + std::string(1, choice.Channel) + ": " + Reason(context));
  }
  int opened = 0;
  // Found by place, the adapter is claimed without libftdi's reset; by
  // serial or index, libftdi opens it (and resets it).
  bool reset_by_libftdi = false;
  const std::optional<std::pair<unsigned, unsigned>> numbered =
      choice.Device.starts_with(kNumberPrefix)
          ? BusAndDevice(std::string_view(choice.Device).substr(kNumberPrefix.size()))
          : std::nullopt;
  if (choice.Device.empty()) {
    // The first that -ports lists: an FT232H, else an FT2232H, by port path.
    const std::optional<int> first = OpenFtdiAt(context, {});
    if (!first) {
      return fail("no FT232H (USB 0403:6014) or FT2232H (USB 0403:6010) adapter found");
    }
    opened = *first;
  } else if (choice.Device.starts_with(kPathPrefix)) {
    const std::string path = choice.Device.substr(kPathPrefix.size());
    const std::optional<int> at = OpenFtdiAt(context, path);
    if (!at) {
      return fail("no FT232H or FT2232H adapter found at USB port path " + path);
    }
    opened = *at;
  } else if (numbered) {
    const std::optional<int> at = OpenFtdiNumbered(context, numbered->first, numbered->second);
    if (!at) {
      return fail("no FT232H or FT2232H adapter found that matches " + choice.Device);
    }
    opened = *at;
  } else {
    reset_by_libftdi = true;
    opened = ftdi_usb_open_string(context, choice.Device.c_str());
    if (opened == kNoDevice) {
      return fail("no adapter found that matches " + choice.Device);
    }
  }
  if (opened == kFtdiOtherDriver) {
    return fail(Reason(context) + DriverHint());
  }
  if (opened == kFtdiOpenRefused || opened == kFtdiNoPermission) {
    return fail(Reason(context) + AccessHint());
  }
  if (opened != 0) {
    return fail(Reason(context));
  }
  std::unique_ptr<FtdiPort> port(new FtdiPort(context, name));
  // An FT4232H has MPSSE too, but only the low byte of each channel: no
  // eight lines for D0-D7 beside the four control lines.
  if (context->type != TYPE_232H && context->type != TYPE_2232H) {
    return Failure{name + ": the chip cannot drive the board's lines (an FT232H or FT2232H is needed)"};
  }
  // The settings go to the chip together, one round trip on the bus.
  port->pipe_ = std::make_unique<FtdiPipe>(context);
  if (std::string failed = port->pipe_->Control(reset_by_libftdi ? kOpeningAfterLibftdi : kOpening); !failed.empty()) {
    return Failure{name + ": cannot put the chip into MPSSE mode: " + failed};
  }
  port->Probe();
  port->queue_.Setup();
  port->Flush();
  return port;
}

void FtdiPort::Probe() {
  // A command that does not exist: the chip answers 0xFA and the command,
  // which proves it speaks MPSSE. The writes after it need not wait for the
  // answer (a chip that does not speak MPSSE sends them out of a pin that
  // is wired to nothing); the first read-back looks for it first.
  queue_.Probe();
}

bool FtdiPort::ProbeAnswered() {
  if (probe_answered_) {
    return true;
  }
  // Whatever comes before the answer was left by an earlier run and is passed over.
  const std::vector<std::uint8_t>& answers = pipe_->Answers();
  const std::array<std::uint8_t, 2> reply = {mpsse::kBadCommandReply, mpsse::kBadCommand};
  const auto found = std::search(answers.begin(), answers.end(), reply.begin(), reply.end());
  if (found == answers.end()) {
    return false;
  }
  answer_base_ = static_cast<std::size_t>(found - answers.begin()) + reply.size();
  probe_answered_ = true;
  return true;
}

FtdiPort::~FtdiPort() {
  // What is still on its way after a failure is cancelled, and the chip's
  // buffers emptied, so that nothing more reaches the board; the chip
  // leaves MPSSE meanwhile, in the same round trip.
  if (pipe_ != nullptr) {
    pipe_->Cancel(marks_.empty() && !pipe_->WritesInFlight() ? kClosing : kBreakingOff);
  } else {
    ftdi_set_bitmode(context_, 0, BITMODE_RESET);
  }
  ftdi_usb_close(context_);
  ftdi_free(context_);
}

void FtdiPort::Fail(const std::string& what) {
  throw platform::ProgramEnd{platform::kFailureExitCode, "USB adapter " + name_ + ": " + what + " (was it unplugged?)"};
}

void FtdiPort::Flush() {
  if (!queue_.Bytes().empty()) {
    const std::uint64_t hold_ns = std::exchange(queued_hold_ns_, 0);
    if (std::string failed = pipe_->Send(queue_.Take(), hold_ns); !failed.empty()) {
      Fail(failed);
    }
  }
  if (!marks_.empty()) {
    if (std::string failed = pipe_->Poll(); !failed.empty()) {
      Fail(failed);
    }
    RunReached();
  }
}

void FtdiPort::Write(link::PortRegister reg, std::uint8_t value) {
  queue_.Write(reg, value);
  queued_since_mark_ = true;
  if (queue_.Bytes().size() >= kFlushBytes || queued_hold_ns_ >= kFlushHoldNs) {
    Flush();
  }
}

void FtdiPort::WaitMs(std::uint16_t ms) {
  queue_.Hold(ms * (kHoldClockHz / 1000));
  queued_since_mark_ = true;
  held_ns_ += ms * kNsPerMs;
  queued_hold_ns_ += ms * kNsPerMs;
}

void FtdiPort::AskMark(std::function<void()> reached) {
  if (!queued_since_mark_) {
    // Nothing has been queued since the last read-back: its answer stands
    // for this mark too, and if it has come, this mark is reached now.
    if (marks_.empty()) {
      if (reached) {
        reached();
      }
      return;
    }
    marks_.push_back({marks_.back().Answer, std::move(reached)});
    return;
  }
  queued_since_mark_ = false;
  queue_.ReadBack();
  marks_.push_back({++marks_asked_, std::move(reached)});
  Flush();
}

void FtdiPort::RunReached() {
  while (!marks_.empty() && ProbeAnswered() && pipe_->Answers().size() >= answer_base_ + marks_.front().Answer) {
    std::function<void()> reached = std::move(marks_.front().Reached);
    marks_.pop_front();
    if (reached) {
      reached();
    }
  }
}

void FtdiPort::SyncThen(std::function<void()> reached) { AskMark(std::move(reached)); }

void FtdiPort::Sync() {
  AskMark(nullptr);
  const std::uint64_t deadline = platform::MonotonicNowNs() + kAnswerTimeoutNs + pipe_->HoldInFlightNs();
  while (!marks_.empty()) {
    const bool probed = ProbeAnswered();
    const std::size_t wanted = probed ? answer_base_ + marks_.front().Answer : pipe_->Answers().size() + 1;
    if (std::string failed = pipe_->WaitAnswers(wanted, deadline); !failed.empty()) {
      if (!probed) {
        throw platform::ProgramEnd{platform::kFailureExitCode,
                                   "USB adapter " + name_ + ": the chip does not answer as an MPSSE chip does"};
      }
      Fail(failed);
    }
    RunReached();
  }
}

}  // namespace emuload::port
