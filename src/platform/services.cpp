#include "platform/services.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <utility>

namespace emuload::platform {
namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBreakEcho = "^C\r\n";
/// The fatal report keeps the last three decimal digits of its number.
constexpr unsigned kReportedNumberModulus = 1000;
}  // namespace

Services::Services(const Devices& devices, std::chrono::milliseconds read_stall_after)
    : devices_(devices), read_stall_after_(read_stall_after) {}

void Services::Output(std::string_view bytes) {
  devices_.Output.Write(bytes);
  EndIfBreak();
}

void Services::EndIfBreak() {
  if (devices_.Break.Requested()) {
    EndAsBreak();
  }
}

void Services::EndAsBreak() {
  devices_.Output.Write(kBreakEcho);
  throw ProgramEnd{kBreakExitCode, {}};
}

void Services::WriteText(const text::ShortString& value) { Output(value.View()); }
void Services::WriteText(std::string_view value) { Output(value); }
void Services::WriteText(char value) { Output(std::string_view(&value, 1)); }

void Services::WriteText(unsigned value) {
  char digits[16];
  const auto result = std::to_chars(std::begin(digits), std::end(digits), value);
  Output(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void Services::WriteLine(const text::ShortString& value) { WriteLine(value.View()); }

void Services::WriteLine(std::string_view value) {
  std::string line(value);
  line += kLineEnd;
  Output(line);
}

void Services::WriteLine() { Output(kLineEnd); }

void Services::WriteMark(std::string_view value) { devices_.Output.Write(value); }

void Services::WriteMarkLine(std::string_view value) {
  std::string line(value);
  line += kLineEnd;
  devices_.Output.Write(line);
}

void Services::WaitMs(std::uint16_t ms) { devices_.Time.WaitMs(ms); }
void Services::ToneOn(std::uint16_t hz) { devices_.Sound.ToneOn(hz); }
void Services::ToneOff() { devices_.Sound.ToneOff(); }

void Services::WaitKey() {
  for (;;) {
    switch (devices_.Keys.WaitKey()) {
      case KeyResult::Key:
        return;
      case KeyResult::EndOfInput:
        // Nobody can press the keys still needed: end now, as a break would.
        EndAsBreak();
      case KeyResult::Interrupted:
        // A break takes effect at the next output; any other signal (a stop
        // and continue) goes on waiting for the key.
        if (devices_.Break.Requested()) {
          return;
        }
        break;
    }
  }
}

void Services::EndKeys() { devices_.Keys.Restore(); }

Result<std::size_t> Services::ReadFile(const std::string& name, std::span<std::uint8_t> buffer, FaultSite read_site) {
  for (;;) {
    const Status opened = devices_.Files.Open(name);
    // A Ctrl-C noticed during the open ends the program as a break.
    EndIfBreak();
    if (opened) {
      break;
    }
    if (opened.Error().ErrorNumber != EINTR) {
      return opened.Error();
    }
  }
  read_stall_ = std::make_unique<StallNotice>(
      devices_.Output, "waiting for " + name + ", whose read has given no data for a second; Ctrl-C gives up",
      read_stall_after_);
  return ReadMore(buffer, read_site);
}

std::size_t Services::ReadMore(std::span<std::uint8_t> buffer, FaultSite read_site) {
  const Result<std::size_t> got = ReadOn(buffer);
  if (!got) {
    FatalError(static_cast<unsigned>(got.Error().ErrorNumber), read_site);
  }
  return *got;
}

Result<std::size_t> Services::ReadOn(std::span<std::uint8_t> buffer) {
  std::size_t total = 0;
  while (total < buffer.size()) {
    const Result<std::size_t> got = ReadSome(buffer.subspan(total));
    // A Ctrl-C during the read, whether it broke in (EINTR) or the read
    // came back with its bytes, ends the program now.
    EndIfBreak();
    if (!got) {
      if (got.Error().ErrorNumber != EINTR) {
        return got.Error();
      }
      continue;
    }
    if (*got == 0) {
      break;
    }
    total += *got;
  }
  return total;
}

Result<std::size_t> Services::ReadSome(std::span<std::uint8_t> buffer) {
  if (!read_stall_) {
    return devices_.Files.ReadSome(buffer);
  }
  const StallWait wait(*read_stall_);
  return devices_.Files.ReadSome(buffer);
}

void Services::ExitProgram(std::uint8_t code) { throw ProgramEnd{code, {}}; }

void Services::FatalError(unsigned number, FaultSite site) {
  char report[64];
  const int length = std::snprintf(report, sizeof report, "Runtime error %03u at %04X:%04X.\r\n",
                                   number % kReportedNumberModulus, site.Segment, site.Offset);
  devices_.Output.Write(std::string_view(report, static_cast<std::size_t>(length)));
  throw ProgramEnd{static_cast<std::uint8_t>(number), {}};
}

void Services::ReportError(std::string_view line) { devices_.Output.WriteError(line); }

void Services::ReportErrorOnce(std::string_view line) {
  if (std::find(reported_once_.begin(), reported_once_.end(), line) != reported_once_.end()) {
    return;
  }
  reported_once_.emplace_back(line);
  ReportError(line);
}

}  // namespace emuload::platform
