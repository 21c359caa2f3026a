#include "port/serial_port.h"

#include <algorithm>
#include <array>
#include <utility>

#include "emuload_wire.h"
#include "platform/program_end.h"

#ifndef EMULOAD_FIRMWARE_HEX
#define EMULOAD_FIRMWARE_HEX "/usr/share/emuload/firmware/emuload-atmega328p.hex"
#endif

namespace emuload::port {
namespace {

constexpr std::array<std::uint8_t, 4> kQuery = {EW_SYNC, EW_QUERY_1, EW_QUERY_2, EW_QUERY_3};
constexpr std::array<std::uint8_t, 3> kHelloStart = {EW_HELLO_1, EW_HELLO_2, EW_HELLO_3};
/// How often the handshake asks again while no hello has come (a bootloader
/// may have taken the query), and how long each look at the line waits.
constexpr std::uint64_t kQueryIntervalNs = 250'000'000;
constexpr std::uint64_t kLookNs = 50'000'000;
/// How long the firmware may take to answer, beyond the holds queued since
/// its last answer.
constexpr std::uint64_t kAnswerTimeoutNs = 2'000'000'000;
constexpr std::uint64_t kNsPerMs = 1'000'000;
/// The bytes that may wait here for credit while the link goes on; beyond
/// them a write waits for the firmware. And the bytes gathered before a send.
constexpr std::size_t kMostUnsent = 4096;
constexpr std::size_t kSendChunk = 256;
/// The writes between two looks for answers while marks are asked.
constexpr unsigned kWritesPerLook = 256;

/// The offsets of the hello's fields.
constexpr std::size_t kProtocolAt = 3;
constexpr std::size_t kMajorAt = 4;
constexpr std::size_t kMinorAt = 5;
constexpr std::size_t kUnitsAt = 6;

std::string FaultText(std::uint8_t code) {
  switch (code) {
    case EW_FAULT_OVERRUN:
      return "the Arduino lost a byte of the stream (its UART overran)";
    case EW_FAULT_OVERFLOW:
      return "the Arduino's buffer overflowed";
    case EW_FAULT_COMMAND:
      return "the Arduino's firmware read a byte that is no command";
    case EW_FAULT_FRAME:
      return "the Arduino read a byte at another baud rate";
    default:
      return "the Arduino's firmware stopped (fault " + std::to_string(code) + ")";
  }
}

}  // namespace

std::string FlashFix(const std::string& path) {
  return std::string("flash emuload's firmware: avrdude -c arduino -p m328p -P ") + path +
         " -b 115200 -U flash:w:" + EMULOAD_FIRMWARE_HEX + ":i (-b 57600 for an old-bootloader Nano or a Pro Mini)";
}

Result<std::unique_ptr<SerialPort>> SerialPort::Open(std::unique_ptr<SerialLine> line, const std::string& name,
                                                     const std::string& path, const std::function<void()>& waiting) {
  const std::uint64_t start = line->NowNs();
  std::vector<std::uint8_t> got;
  std::uint64_t last_query = 0;
  bool queried = false;
  bool noticed = false;
  // A hello may be the firmware's own after a reset, which leaves it
  // waiting for the handshake: it is asked once more, and its answer counts.
  bool seen_hello = false;
  bool echoed = false;
  bool answered = false;
  for (;;) {
    const std::uint64_t now = line->NowNs();
    if (now - start >= kFirmwareWaitNs) {
      const std::string what = echoed      ? "the line echoes what it is sent"
                               : !answered ? "nothing came back"
                                           : "what came back is no hello of emuload's firmware";
      std::string reason = name + ": no emuload firmware answered within 5 s (";
      reason += what;
      reason += "); is it an Arduino? ";
      reason += FlashFix(path);
      return Failure{reason};
    }
    if (!noticed && now - start >= kFirmwareNoticeNs) {
      noticed = true;
      if (waiting) {
        waiting();
      }
    }
    if (!queried || now - last_query >= kQueryIntervalNs) {
      if (Status sent = line->Send(kQuery); !sent) {
        return Failure{name + ": " + sent.Error().Reason, sent.Error().ErrorNumber};
      }
      queried = true;
      last_query = now;
    }
    if (Status received = line->Receive(got, kLookNs); !received) {
      return Failure{name + ": " + received.Error().Reason, received.Error().ErrorNumber};
    }
    answered = answered || !got.empty();
    echoed = echoed || std::search(got.begin(), got.end(), kQuery.begin(), kQuery.end()) != got.end();
    const auto hello = std::search(got.begin(), got.end(), kHelloStart.begin(), kHelloStart.end());
    if (hello == got.end() || got.end() - hello < EW_HELLO_SIZE) {
      // What came before a hello's start is of no more use.
      const auto keep = std::min<std::ptrdiff_t>(got.end() - hello, EW_HELLO_SIZE);
      got.erase(got.begin(), got.end() - keep);
      continue;
    }
    const std::uint8_t protocol = hello[kProtocolAt];
    const std::uint8_t major = hello[kMajorAt];
    const std::uint8_t minor = hello[kMinorAt];
    const std::uint8_t units = hello[kUnitsAt];
    if (protocol != EW_PROTOCOL_VERSION) {
      return Failure{name + ": the Arduino's firmware is version " + std::to_string(major) + "." +
                     std::to_string(minor) + " with protocol " + std::to_string(protocol) +
                     ", and this emuload speaks protocol " + std::to_string(EW_PROTOCOL_VERSION) + "; " +
                     FlashFix(path)};
    }
    got.erase(got.begin(), hello + EW_HELLO_SIZE);
    if (!seen_hello) {
      seen_hello = true;
      queried = false;
      continue;
    }
    if (units == 0) {
      return Failure{name + ": the Arduino's firmware grants no buffer; " + FlashFix(path)};
    }
    return std::unique_ptr<SerialPort>(new SerialPort(std::move(line), name, std::uint64_t{units} * EW_CREDIT_BYTES));
  }
}

SerialPort::~SerialPort() {
  // A run that ended with writes still held (a break, a failure) sends none
  // of them, and the firmware drops those it holds.
  if (failed_ || !marks_.empty() || !unsent_.empty() || encoder_.Waiting() || !encoder_.Bytes().empty()) {
    line_->DropUnsent();
    const std::array<std::uint8_t, 1> sync = {EW_SYNC};
    (void)line_->Send(sync);
  }
}

void SerialPort::Fail(const std::string& what) {
  failed_ = true;
  throw platform::ProgramEnd{platform::kFailureExitCode, "Arduino " + name_ + ": " + what};
}

void SerialPort::Write(link::PortRegister reg, std::uint8_t value) {
  encoder_.Add({reg == link::PortRegister::Data ? WireStep::Kind::Data : WireStep::Kind::Control, value});
  Pump(kMostUnsent);
}

void SerialPort::WaitMs(std::uint16_t ms) {
  encoder_.Add({WireStep::Kind::Hold, ms});
  held_ns_ += ms * kNsPerMs;
  Pump(kMostUnsent);
}

void SerialPort::SyncThen(std::function<void()> reached) {
  const std::uint8_t id = next_mark_++;
  marks_.push_back({id, std::move(reached)});
  encoder_.Add({WireStep::Kind::Mark, id});
  Pump(kMostUnsent);
}

void SerialPort::Sync() {
  SyncThen(nullptr);
  while (!marks_.empty()) {
    Pump(0);
    if (!marks_.empty()) {
      AwaitProgress();
    }
  }
}

void SerialPort::Pump(std::size_t most) {
  std::vector<std::uint8_t> made = encoder_.Take();
  unsent_.insert(unsent_.end(), made.begin(), made.end());
  static_assert(kSendChunk <= kMostUnsent);
  if (!marks_.empty() && ++writes_since_look_ >= kWritesPerLook) {
    writes_since_look_ = 0;
    Answers(0);
  }
  for (;;) {
    const std::uint64_t room = allowed_ - sent_;
    // Gathered into larger sends, except where everything must go.
    const bool worth = unsent_.size() >= kSendChunk || most == 0 || !marks_.empty();
    if (room > 0 && !unsent_.empty() && worth) {
      const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(room, unsent_.size()));
      const std::vector<std::uint8_t> chunk(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(count));
      if (Status sent = line_->Send(chunk); !sent) {
        Fail(sent.Error().Reason + " (was it unplugged?)");
      }
      unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(count));
      sent_ += count;
    }
    if (unsent_.size() <= most) {
      return;
    }
    AwaitProgress();
  }
}

void SerialPort::AwaitProgress() {
  const std::uint64_t start = line_->NowNs();
  const std::uint64_t allowed = allowed_;
  const std::size_t marks = marks_.size();
  const std::uint64_t limit = kAnswerTimeoutNs + (held_ns_ - held_at_answer_);
  while (allowed_ == allowed && marks_.size() == marks) {
    const std::uint64_t spent = line_->NowNs() - start;
    if (spent >= limit) {
      Fail("the firmware stopped answering (was the Arduino reset or unplugged?)");
    }
    Answers(limit - spent);
  }
}

void SerialPort::Answers(std::uint64_t timeout_ns) {
  std::vector<std::uint8_t> got = std::exchange(partial_, {});
  const std::size_t before = got.size();
  if (Status received = line_->Receive(got, timeout_ns); !received) {
    Fail(received.Error().Reason + " (was it unplugged?)");
  }
  if (got.size() == before) {
    partial_ = std::move(got);
    return;
  }
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::uint8_t answer = got[i];
    if (answer == EW_CREDIT) {
      allowed_ += EW_CREDIT_BYTES;
      held_at_answer_ = held_ns_;
      continue;
    }
    if (answer != EW_REACHED && answer != EW_FAULT) {
      Fail("the firmware answered what emuload's firmware never says");
    }
    if (i + 1 == got.size()) {
      partial_.assign(got.begin() + static_cast<std::ptrdiff_t>(i), got.end());
      return;
    }
    const std::uint8_t detail = got[++i];
    if (answer == EW_FAULT) {
      Fail(FaultText(detail));
    }
    if (marks_.empty() || marks_.front().Id != detail) {
      Fail("the firmware answered a mark that was not asked");
    }
    held_at_answer_ = held_ns_;
    std::function<void()> reached = std::move(marks_.front().Reached);
    marks_.pop_front();
    if (reached) {
      // The rest of what came is kept for the next look: the step may end the run.
      partial_.assign(got.begin() + static_cast<std::ptrdiff_t>(i + 1), got.end());
      reached();
      got = std::exchange(partial_, {});
      i = static_cast<std::size_t>(-1);
    }
  }
}

}  // namespace emuload::port
