#include "app/command_line.h"

#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "image/format_table.h"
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
constexpr std::string_view kFillOption = "-fill=";
constexpr std::string_view kFormatOption = "-format=";
constexpr std::uint64_t kLargestByte = 0xFF;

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

std::string FormatWords(std::string_view prefix, std::string_view joint, std::string_view last_joint) {
  std::vector<std::string_view> words;
  // Raw first: it is what a file is unless told otherwise.
  for (const image::FormatEntry& entry : image::FormatTable()) {
    if (!entry.Word.empty()) {
      words.insert(entry.Kind == image::Format::Raw ? words.begin() : words.end(), entry.Word);
    }
  }
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) {
      text += i + 1 == words.size() ? last_joint : joint;
    }
    text += prefix;
    text += words[i];
  }
  return text;
}

const std::string& CommandLine::Problem() const {
  for (const std::string* problem : {&BaseProblem, &FillProblem, &FormatProblem, &WatchProblem}) {
    if (!problem->empty()) {
      return *problem;
    }
  }
  return BaseProblem;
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
    } else if (TakeValue(word, whole, kFillOption, value)) {
      const std::optional<std::uint64_t> fill = text::ParseUnsigned(value, text::Radix::HexAfter0x, kLargestByte);
      command_line.Fill = static_cast<std::uint8_t>(fill.value_or(0));
      command_line.FillProblem =
          fill ? std::string()
               : "-fill=" + value +
                     ": not a byte; give -fill=0xHEX or -fill=DECIMAL, from 0 to 255 (-fill=0xFF as an "
                     "erased EPROM holds)";
    } else if (TakeValue(word, whole, kFormatOption, value)) {
      command_line.Format = image::FormatForWord(value);
      command_line.FormatProblem =
          command_line.Format ? std::string()
                              : "-format=" + value + ": not a format; give " + FormatWords("-format=", ", ", " or ");
    }
  }
  if (command_line.Kind == RunKind::Program && command_line.Watch && command_line.ImageFile == kStandardInputName) {
    command_line.WatchProblem =
        "-watch cannot watch standard input (-): give the image file's name (a file named - is reached as ./-)";
  }
  return command_line;
}

}  // namespace emuload::app
