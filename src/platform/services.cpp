#include "platform/services.h"

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace emuload::platform {
namespace {
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBreakEcho = "^C\r\n";
}  // namespace

Services::Services(const Devices& devices, std::vector<std::string> arguments)
    : devices_(devices), arguments_(std::move(arguments)) {}

void Services::Output(std::string_view bytes) {
  devices_.console.Write(bytes);
  EndIfBreak();
}

void Services::EndIfBreak() {
  if (devices_.break_signal.Requested()) {
    EndAsBreak();
  }
}

void Services::EndAsBreak() {
  devices_.console.Write(kBreakEcho);
  throw ProgramEnd{exit_codes::kBreak};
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
  // One write for the text and its line end, so the line shows whole.
  std::string line(value);
  line += kLineEnd;
  Output(line);
}

void Services::WriteLine() { Output(kLineEnd); }

void Services::WaitMs(std::uint16_t ms) { devices_.clock.WaitMs(ms); }
void Services::ToneOn(std::uint16_t hz) { devices_.speaker.ToneOn(hz); }
void Services::ToneOff() { devices_.speaker.ToneOff(); }

void Services::WaitKey() {
  if (devices_.keyboard.WaitKey() == KeyResult::EndOfInput) {
    // Nobody can press the keys still needed: end now, as a break would.
    EndAsBreak();
  }
}

void Services::EndKeys() { devices_.keyboard.Restore(); }

unsigned Services::ArgCount() const { return static_cast<unsigned>(arguments_.size()); }

text::ShortString Services::ArgText(unsigned index) const {
  if (index < 1 || index > arguments_.size()) {
    return {};
  }
  return text::ShortString(arguments_[index - 1]);
}

const std::string& Services::ArgWhole(unsigned index) const {
  static const std::string kNone;
  if (index < 1 || index > arguments_.size()) {
    return kNone;
  }
  return arguments_[index - 1];
}

void Services::OpenBlockFile(const std::string& name) {
  for (;;) {
    const int error = devices_.files.Open(name);
    if (error == EINTR) {
      // A Ctrl-C noticed during the open ends the program as a break.
      EndIfBreak();
      continue;
    }
    pending_io_result_ = error;
    return;
  }
}

int Services::TakeIoResult() {
  const int result = pending_io_result_;
  pending_io_result_ = 0;
  return result;
}

std::size_t Services::ReadBlock(std::span<std::uint8_t> buffer) {
  std::size_t total = 0;
  for (;;) {
    const ReadResult result = devices_.files.Read(buffer.subspan(total));
    total += result.count;
    if (result.error == 0) {
      return total;
    }
    if (result.error != EINTR) {
      FatalError(static_cast<unsigned>(result.error), fault_sites::kImageRead);
    }
    EndIfBreak();
  }
}

void Services::ExitProgram(std::uint8_t code) { throw ProgramEnd{code}; }

void Services::FatalError(unsigned number, FaultSite site) {
  char report[64];
  const int length = std::snprintf(report, sizeof report, "Runtime error %03u at %04X:%04X.\r\n", number % 1000,
                                   site.segment, site.offset);
  devices_.console.Write(std::string_view(report, static_cast<std::size_t>(length)));
  throw ProgramEnd{static_cast<std::uint8_t>(number)};
}

void Services::ReportError(std::string_view line) {
  std::string text = "emuload: ";
  text += line;
  devices_.console.WriteError(text);
}

}  // namespace emuload::platform
