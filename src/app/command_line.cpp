#include "app/command_line.h"

#include <array>
#include <charconv>
#include <utility>

#include "app/word_spelling.h"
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
constexpr std::string_view kHexPrefix = "0x";
constexpr int kHexRadix = 16;
constexpr int kDecimalRadix = 10;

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
    {kFillOption, kImageRuns, [](CommandLine& c, const std::string& value) { c.Fill = value; }},
    {kFormatOption, kImageRuns, [](CommandLine& c, const std::string& value) { c.Format = value; }},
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
  int radix = kDecimalRadix;
  if (value.size() > kHexPrefix.size() && (value.starts_with("0x") || value.starts_with("0X"))) {
    value.remove_prefix(kHexPrefix.size());
    radix = kHexRadix;
  }
  if (value.empty() || value.front() == '+' || value.front() == '-') {
    return std::nullopt;
  }
  std::uint32_t address = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), address, radix);
  if (error != std::errc() || end != value.data() + value.size()) {
    return std::nullopt;
  }
  return address;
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
