#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

#include "app/word_spelling.h"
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
/// The names of standard input besides "-": the system's paths to it.
constexpr std::array<std::string_view, 3> kStandardInputPaths = {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0"};

template <std::size_t N>
bool OneOf(const text::ShortString& word, const std::array<std::string_view, N>& words) {
  for (const std::string_view candidate : words) {
    if (word == candidate) {
      return true;
    }
  }
  return false;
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

/// The runs as bits, for the runs that take a word.
constexpr unsigned Runs(std::initializer_list<RunKind> kinds) {
  unsigned bits = 0;
  for (const RunKind kind : kinds) {
    bits |= 1U << static_cast<unsigned>(kind);
  }
  return bits;
}
constexpr unsigned kPassRuns = Runs({RunKind::Program, RunKind::Reset});
constexpr unsigned kPortRuns = Runs({RunKind::Program, RunKind::Reset, RunKind::LineTest});
constexpr unsigned kImageRuns = Runs({RunKind::Program, RunKind::Info});

void TakeBase(CommandLine& command_line, const std::string& value) {
  const std::optional<std::uint32_t> base = ReadBaseAddress(value);
  command_line.Base = base.value_or(0);
  command_line.BaseProblem =
      base ? std::string()
           : "-base=" + value +
                 ": not an address; give -base=0xHEX (hexadecimal after 0x) or -base=DECIMAL, from 0 to "
                 "0xFFFFFFFF";
}

void TakeFill(CommandLine& command_line, const std::string& value) {
  command_line.Fill = value;
  const std::optional<std::uint64_t> fill = text::ParseUnsigned(value, text::Radix::HexAfter0x, kLargestByte);
  command_line.FillByte = static_cast<std::uint8_t>(fill.value_or(0));
  command_line.FillProblem = fill ? std::string()
                                  : "-fill=" + value +
                                        ": not a byte; give -fill=0xHEX or -fill=DECIMAL, from 0 to 255 (-fill=0xFF as "
                                        "an erased EPROM holds)";
}

void TakeFormat(CommandLine& command_line, const std::string& value) {
  command_line.Format = value;
  command_line.ForcedFormat = image::FormatForWord(value);
  command_line.FormatProblem =
      command_line.ForcedFormat ? std::string()
                                : "-format=" + value + ": not a format; give " + FormatWords("-format=", ", ", " or ");
}

/// A word after the first: its lowered spelling (a value word ends in '='),
/// the runs that take it, and what it sets.
struct OptionWord {
  std::string_view Word;
  unsigned TakenBy;
  void (*Take)(CommandLine& command_line, const std::string& value);
};

constexpr std::array<OptionWord, 7> kOptionWords = {{
    {kSlowWord, kPassRuns, [](CommandLine& c, const std::string& /*value*/) { c.Slow = true; }},
    {kNoSoundWord, kPassRuns, [](CommandLine& c, const std::string& /*value*/) { c.NoSound = true; }},
    {kWatchWord, Runs({RunKind::Program}), [](CommandLine& c, const std::string& /*value*/) { c.Watch = true; }},
    {kPortOption, kPortRuns, [](CommandLine& c, const std::string& value) { c.Port = value; }},
    {kBaseOption, kImageRuns, TakeBase},
    {kFillOption, kImageRuns, TakeFill},
    {kFormatOption, kImageRuns, TakeFormat},
}};

/// The words that choose a run, which only the first argument can be.
constexpr std::array<std::string_view, 4> kRunWords = {kTestWord, kResetWord, kPortsWord, kInfoWord};

/// The run as "does not take it" names it.
std::string_view RunName(RunKind kind) {
  switch (kind) {
    case RunKind::Program:
      return "a programming run";
    case RunKind::Reset:
      return "the reset run (-reset)";
    case RunKind::LineTest:
      return "the line test (-test)";
    case RunKind::Info:
      return "-info";
    case RunKind::Ports:
      return "-ports";
    default:
      return "this run";
  }
}

/// The entry of `kOptionWords` that `word` (lowered) spells, with the
/// GNU double dash of a value word taken as one; null for none.
const OptionWord* FindOptionWord(std::string_view word) {
  if (word.starts_with("--") && word.find('=') != std::string_view::npos) {
    word.remove_prefix(1);
  }
  for (const OptionWord& option : kOptionWords) {
    if (option.Word.ends_with('=') ? word.starts_with(option.Word) : word == option.Word) {
      return &option;
    }
  }
  return nullptr;
}

/// Reads one word after the first: `whole` as given, `word` lowered,
/// `next` the argument after it (empty at the end). Gives whether the word
/// took `next` as its value, as a misspelt "-base 0xE000" does.
bool ReadWord(CommandLine& command_line, const text::ShortString& word, const std::string& whole,
              const std::string& next) {
  const std::string_view lowered = word.View();
  const std::string quoted = "'" + whole + "'";
  if (const OptionWord* option = FindOptionWord(lowered)) {
    if ((option->TakenBy & Runs({command_line.Kind})) == 0) {
      command_line.PassedOver.push_back("word " + quoted + " passed over: " + std::string(RunName(command_line.Kind)) +
                                        " does not take it");
      return false;
    }
    const std::size_t value_at = option->Word.ends_with('=') ? whole.find('=') + 1 : whole.size();
    option->Take(command_line, whole.substr(value_at));
    return false;
  }
  if (std::find(kRunWords.begin(), kRunWords.end(), lowered) != kRunWords.end() || OneOf(word, kHelpWords) ||
      OneOf(word, kVersionWords)) {
    command_line.PassedOver.push_back(
        "word " + quoted + " passed over: it chooses a run of its own, as the first word (emuload " + whole + " ...)");
    return false;
  }
  if (const ValueWordName* meant = MisspeltValueWord(lowered)) {
    if (command_line.WordProblem.empty()) {
      command_line.WordProblem = "word " + quoted +
                                 " not understood, and not passed over: " + std::string(meant->Harm) + "; write " +
                                 RightSpelling(*meant, whole, next);
    }
    return ValueSpeltApart(*meant, whole, next);
  }
  std::array<std::string_view, kOptionWords.size()> known{};
  std::transform(kOptionWords.begin(), kOptionWords.end(), known.begin(),
                 [](const OptionWord& option) { return option.Word; });
  const std::string nearest = NearestWord(whole, known);
  command_line.PassedOver.push_back("unknown word " + quoted + " passed over" +
                                    (nearest.empty() ? std::string() : "; did you mean " + nearest + "?"));
  return false;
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

bool IsStandardInput(std::string_view name) {
  return name == kStandardInputName ||
         std::find(kStandardInputPaths.begin(), kStandardInputPaths.end(), name) != kStandardInputPaths.end();
}

std::string CommandLine::Problem() const {
  for (const std::string* problem : {&BaseProblem, &FillProblem, &FormatProblem}) {
    if (!problem->empty()) {
      return *problem;
    }
  }
  if (Watch && IsStandardInput(ImageFile)) {
    return "-watch cannot watch standard input (" + ImageFile +
           "): give the image file's name (a file named - is reached as ./-)";
  }
  return {};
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
  // The questions answer whatever follows them.
  if (command_line.Kind == RunKind::Help || command_line.Kind == RunKind::Version) {
    return command_line;
  }
  for (unsigned index = options_from; index <= arguments.ArgCount(); ++index) {
    const std::string next = index < arguments.ArgCount() ? arguments.ArgWhole(index + 1) : std::string();
    if (ReadWord(command_line, text::LowerStr(arguments.ArgText(index)), arguments.ArgWhole(index), next)) {
      ++index;
    }
  }
  return command_line;
}

}  // namespace emuload::app
