#include "port/ftdi_port.h"

#include <ftdi.h>
#include <libusb.h>

#include <array>

#include "platform/clock.h"
#include "platform/program_end.h"
#include "port/port_fixes.h"

namespace emuload::port {
namespace {

/// One USB transfer of commands: a pass of 172,032 writes of 3 bytes each
/// goes in a few dozen of them.
constexpr int kChunkBytes = 65536;
/// The queue is sent once it holds this much, and at every `Sync`.
constexpr std::size_t kFlushBytes = 60000;
/// The adapter sends its status every millisecond while idle.
constexpr unsigned char kLatencyMs = 1;
/// How long the chip may take to answer a read-back.
constexpr std::uint64_t kAnswerTimeoutNs = 5'000'000'000;
constexpr std::uint64_t kNsPerMs = 1'000'000;
/// libftdi's return codes of ftdi_usb_open*: no device found, and the
/// device there but not to be opened.
constexpr int kNoDevice = -3;
constexpr int kOpenRefused = -4;
constexpr int kNoPermission = -8;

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
std::string UdevHint() { return std::string(" (the adapter is there but may not be opened: ") + kUdevFix + ")"; }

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
  if (choice.Device.empty()) {
    opened = ftdi_usb_open(context, kFtdiVendor, kFt232hProduct);
    if (opened == kNoDevice) {
      opened = ftdi_usb_open(context, kFtdiVendor, kFt2232hProduct);
    }
    if (opened == kNoDevice) {
      return fail("no FT232H (USB 0403:6014) or FT2232H (USB 0403:6010) adapter found");
    }
  } else {
    opened = ftdi_usb_open_string(context, choice.Device.c_str());
    if (opened == kNoDevice) {
      return fail("no adapter found that matches " + choice.Device);
    }
  }
  if (opened == kOpenRefused || opened == kNoPermission) {
    return fail(Reason(context) + UdevHint());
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
  if (ftdi_usb_reset(context) != 0 || ftdi_set_latency_timer(context, kLatencyMs) != 0 ||
      ftdi_write_data_set_chunksize(context, kChunkBytes) != 0 || ftdi_set_bitmode(context, 0, BITMODE_RESET) != 0 ||
      ftdi_set_bitmode(context, 0, BITMODE_MPSSE) != 0 || ftdi_tcioflush(context) != 0) {
    return Failure{name + ": cannot put the chip into MPSSE mode: " + Reason(context)};
  }
  // A command that does not exist: the chip answers 0xFA and the command,
  // which proves it speaks MPSSE and that nothing old is left to read.
  const std::array<unsigned char, 1> probe = {mpsse::kBadCommand};
  if (ftdi_write_data(context, probe.data(), probe.size()) != 1) {
    return Failure{name + ": cannot write to the chip: " + Reason(context)};
  }
  std::array<unsigned char, 2> answer{};
  int got = 0;
  const std::uint64_t deadline = platform::MonotonicNowNs() + kAnswerTimeoutNs;
  while (got < 2 && platform::MonotonicNowNs() < deadline) {
    const int n = ftdi_read_data(context, answer.data() + got, static_cast<int>(answer.size()) - got);
    if (n < 0) {
      return Failure{name + ": cannot read from the chip: " + Reason(context)};
    }
    got += n;
  }
  if (got < 2 || answer[0] != mpsse::kBadCommandReply || answer[1] != mpsse::kBadCommand) {
    return Failure{name + ": the chip does not answer as an MPSSE chip does"};
  }
  port->queue_.Setup();
  port->Flush();
  return port;
}

FtdiPort::~FtdiPort() {
  ftdi_set_bitmode(context_, 0, BITMODE_RESET);
  ftdi_usb_close(context_);
  ftdi_free(context_);
}

void FtdiPort::Fail(const std::string& what) {
  throw platform::ProgramEnd{platform::kFailureExitCode,
                             "USB adapter " + name_ + ": " + what + ": " + Reason(context_) + " (was it unplugged?)"};
}

void FtdiPort::Flush() {
  const std::vector<std::uint8_t>& bytes = queue_.Bytes();
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const int put = ftdi_write_data(context_, bytes.data() + sent, static_cast<int>(bytes.size() - sent));
    if (put <= 0) {
      Fail("the write failed");
    }
    sent += static_cast<std::size_t>(put);
  }
  queue_.Clear();
}

void FtdiPort::Write(link::PortRegister reg, std::uint8_t value) {
  queue_.Write(reg, value);
  if (queue_.Bytes().size() >= kFlushBytes) {
    Flush();
  }
}

void FtdiPort::WaitMs(std::uint16_t ms) {
  queue_.Hold(ms * (kHoldClockHz / 1000));
  held_ns_ += ms * kNsPerMs;
}

void FtdiPort::Sync() {
  queue_.ReadBack();
  Flush();
  unsigned char level = 0;
  const std::uint64_t deadline = platform::MonotonicNowNs() + kAnswerTimeoutNs;
  for (;;) {
    const int got = ftdi_read_data(context_, &level, 1);
    if (got < 0) {
      Fail("the read failed");
    }
    if (got == 1) {
      return;
    }
    if (platform::MonotonicNowNs() > deadline) {
      Fail("no answer");
    }
  }
}

}  // namespace emuload::port
