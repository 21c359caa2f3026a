#include "app/command_line.h"

#include <array>
#include <limits>
#include <utility>

#include "text/numbers.h"
#include "text/text_utils.h"

namespace emuload::app {
namespace {

constexpr std::string_view kTestWord = "-test";
constexpr std::string_view kResetWord = "-reset";
constexpr std::string_view kSlowWord = "-slow";
constexpr std::string_view kNoSoundWord = "-nosound";
constexpr std::string_view kWatchWord = "-watch";
constexpr std::string_view kPortsWord = "-ports";
constexpr std::string_view kInfoWord = "-info";
constexpr std::array<std::string_view, 4> kHelpWords = {"--help", "-h", "-help", "-?"};
constexpr std::array<std::string_view, 2> kVersionWords = {"--version", "-version"};
constexpr std::string_view kPortOption = "-port=";
constexpr std::string_view kBaseOption = "-base=";

template <std::size_t N>
bool OneOf(const text::ShortString& word, const std::array<std::string_view, N>& words) {
  for (const std::string_view candidate : words) {
    if (word == candidate) {
      return true;
    }
  }
  return false;
}

/// Whether `word`, lowered, starts with `option`; the rest of the whole
/// argument (its own letter case kept) goes to `value`.
bool TakeValue(const text::ShortString& word, const std::string& whole, std::string_view option, std::string& value) {
  if (!word.View().starts_with(option)) {
    return false;
  }
  value = whole.substr(option.size());
  return true;
}

RunKind KindOf(const text::ShortString& first) {
  if (first == kTestWord) {
    return RunKind::LineTest;
  }
  if (first == kResetWord) {
    return RunKind::Reset;
  }
  if (OneOf(first, kHelpWords)) {
    return RunKind::Help;
  }
  if (OneOf(first, kVersionWords)) {
    return RunKind::Version;
  }
  if (first == kPortsWord) {
    return RunKind::Ports;
  }
  if (first == kInfoWord) {
    return RunKind::Info;
  }
  return RunKind::Program;
}

}  // namespace

std::optional<std::uint32_t> ReadBaseAddress(std::string_view value) {
  const std::optional<std::uint64_t> address =
      text::ParseUnsigned(value, text::Radix::HexAfter0x, std::numeric_limits<std::uint32_t>::max());
  if (!address) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*address);
}

CommandLine ReadCommandLine(const platform::Arguments& arguments) {
  CommandLine command_line;
  if (arguments.ArgCount() == 0) {
    return command_line;
  }
  command_line.Kind = KindOf(text::LowerStr(arguments.ArgText(1)));
  unsigned options_from = 2;
  if (command_line.Kind == RunKind::Program) {
    command_line.ImageFile = arguments.ArgWhole(1);
  } else if (command_line.Kind == RunKind::Info && arguments.ArgCount() >= 2) {
    command_line.ImageFile = arguments.ArgWhole(2);
    options_from = 3;
  }
  for (unsigned index = options_from; index <= arguments.ArgCount(); ++index) {
    const text::ShortString word = text::LowerStr(arguments.ArgText(index));
    const std::string whole = arguments.ArgWhole(index);
    std::string value;
    if (word == kSlowWord) {
      command_line.Slow = true;
    } else if (word == kNoSoundWord) {
      command_line.NoSound = true;
    } else if (word == kWatchWord) {
      command_line.Watch = true;
    } else if (TakeValue(word, whole, kPortOption, value)) {
      command_line.Port = value;
    } else if (TakeValue(word, whole, kBaseOption, value)) {
      const std::optional<std::uint32_t> base = ReadBaseAddress(value);
      command_line.Base = base.value_or(0);
      command_line.BaseProblem =
          base ? std::string()
               : "-base=" + value +
                     ": not an address; give -base=0xHEX (hexadecimal after 0x) or -base=DECIMAL, from 0 to "
                     "0xFFFFFFFF";
    }
  }
  return command_line;
}

}  // namespace emuload::app
