#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "app/word_spelling.h"
#include "image/format_table.h"
#include "platform/block_files.h"
#include "text/joined_list.h"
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
/// "/?" is the help word of DOS, where the tool began.
constexpr std::array<std::string_view, 5> kHelpWords = {"--help", "-h", "-help", "-?", "/?"};
constexpr std::array<std::string_view, 2> kVersionWords = {"--version", "-version"};
constexpr std::string_view kPortOption = "-port=";
constexpr std::string_view kBaseOption = "-base=";
constexpr std::string_view kFillOption = "-fill=";
constexpr std::string_view kFormatOption = "-format=";
constexpr std::uint64_t kLargestByte = 0xFF;
/// The names of standard input besides "-": the system's paths to it.
constexpr std::array<std::string_view, 3> kStandardInputPaths = {platform::kStandardInputPath, "/dev/fd/0",
                                                                 "/proc/self/fd/0"};

template <std::size_t N>
bool OneOf(const text::ShortString& word, const std::array<std::string_view, N>& words) {
  for (const std::string_view candidate : words) {
    if (word == candidate) {
      return true;
    }
  }
  return false;
}

/// The words that choose a run, which only the first argument can be.
constexpr std::array<std::string_view, 4> kRunWords = {kTestWord, kResetWord, kPortsWord, kInfoWord};

bool IsRunWord(std::string_view word) { return std::find(kRunWords.begin(), kRunWords.end(), word) != kRunWords.end(); }

/// The one-dash word that `word` (lowered) spells with the GNU double dash
/// ("--reset", "--slow", "--base=0x10"); `word` itself for any other.
std::string_view OneDash(std::string_view word);

Run RunOf(const text::ShortString& lowered) {
  const std::string_view first = OneDash(lowered.View());
  if (first == kTestWord) {
    return LineTestRun{};
  }
  if (first == kResetWord) {
    return ResetRun{};
  }
  if (OneOf(lowered, kHelpWords)) {
    return HelpRun{};
  }
  if (OneOf(lowered, kVersionWords)) {
    return VersionRun{};
  }
  if (first == kPortsWord) {
    return PortsRun{};
  }
  if (first == kInfoWord) {
    return InfoRun{};
  }
  return ProgramRun{};
}

// The runs that take a word are the kinds whose settings hold what it sets.
template <typename Kind>
concept TakesSlow = requires(Kind& run) {
  run.Slow;
};
template <typename Kind>
concept TakesNoSound = requires(Kind& run) {
  run.NoSound;
};
template <typename Kind>
concept TakesWatch = requires(Kind& run) {
  run.Watch;
};
template <typename Kind>
concept TakesPort = requires(Kind& run) {
  run.Port;
};
template <typename Kind>
concept TakesImage = requires(Kind& run) {
  run.Image;
};

/// Hands the run that `run` holds to `set` where `set` takes a run of its
/// kind; gives whether it did.
template <typename Set>
bool SetWhereTaken(Run& run, const Set& set) {
  return std::visit(
      [&set](auto& kind) {
        constexpr bool kTaken = std::is_invocable_v<const Set&, decltype(kind)>;
        if constexpr (kTaken) {
          set(kind);
        }
        return kTaken;
      },
      run);
}

void TakeBase(ImageSettings& settings, const std::string& value) {
  const std::optional<std::uint32_t> base = ReadBaseAddress(value);
  settings.Base = base.value_or(0);
  settings.BaseProblem =
      base ? std::string()
           : "-base=" + value +
                 ": not an address; give -base=0xHEX (hexadecimal after 0x) or -base=DECIMAL, from 0 to "
                 "0xFFFFFFFF";
}

void TakeFill(ImageSettings& settings, const std::string& value) {
  settings.Fill = value;
  const std::optional<std::uint64_t> fill = text::ParseUnsigned(value, text::Radix::HexAfter0x, kLargestByte);
  settings.FillByte = static_cast<std::uint8_t>(fill.value_or(0));
  settings.FillProblem = fill ? std::string()
                              : "-fill=" + value +
                                    ": not a byte; give -fill=0xHEX or -fill=DECIMAL, from 0 to 255 (-fill=0xFF as "
                                    "an erased EPROM holds)";
}

void TakeFormat(ImageSettings& settings, const std::string& value) {
  settings.Format = value;
  settings.ForcedFormat = image::FormatForWord(value);
  settings.FormatProblem = settings.ForcedFormat
                               ? std::string()
                               : "-format=" + value + ": not a format; give " + FormatWords("-format=", ", ", " or ");
}

/// A word after the first: its lowered spelling (a value word ends in '=')
/// and what it sets, `value` being the text after its '=', in the run that
/// `run` holds; false when that run does not take it.
struct OptionWord {
  std::string_view Word;
  bool (*Take)(Run& run, const std::string& value);
};

constexpr std::array<OptionWord, 7> kOptionWords = {{
    {kSlowWord,
     [](Run& run, const std::string& /*value*/) {
       return SetWhereTaken(run, []<TakesSlow Kind>(Kind& kind) { kind.Slow = true; });
     }},
    {kNoSoundWord,
     [](Run& run, const std::string& /*value*/) {
       return SetWhereTaken(run, []<TakesNoSound Kind>(Kind& kind) { kind.NoSound = true; });
     }},
    {kWatchWord,
     [](Run& run, const std::string& /*value*/) {
       return SetWhereTaken(run, []<TakesWatch Kind>(Kind& kind) { kind.Watch = true; });
     }},
    {kPortOption,
     [](Run& run, const std::string& value) {
       return SetWhereTaken(run, [&value]<TakesPort Kind>(Kind& kind) { kind.Port = value; });
     }},
    {kBaseOption,
     [](Run& run, const std::string& value) {
       return SetWhereTaken(run, [&value]<TakesImage Kind>(Kind& kind) { TakeBase(kind.Image, value); });
     }},
    {kFillOption,
     [](Run& run, const std::string& value) {
       return SetWhereTaken(run, [&value]<TakesImage Kind>(Kind& kind) { TakeFill(kind.Image, value); });
     }},
    {kFormatOption,
     [](Run& run, const std::string& value) {
       return SetWhereTaken(run, [&value]<TakesImage Kind>(Kind& kind) { TakeFormat(kind.Image, value); });
     }},
}};

/// The run as "does not take it" names it.
std::string_view RunName(const Run& run) {
  return std::visit(
      [](const auto& kind) -> std::string_view {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (requires { Kind::kName; }) {
          return Kind::kName;
        }
        return "this run";
      },
      run);
}

/// The entry of `kOptionWords` that `word` (lowered) spells with one dash;
/// null for none.
const OptionWord* OptionSpelt(std::string_view word) {
  for (const OptionWord& option : kOptionWords) {
    if (option.Word.ends_with('=') ? word.starts_with(option.Word) : word == option.Word) {
      return &option;
    }
  }
  return nullptr;
}

std::string_view OneDash(std::string_view word) {
  if (word.starts_with("--")) {
    const std::string_view single = word.substr(1);
    if (OptionSpelt(single) != nullptr || IsRunWord(single)) {
      return single;
    }
  }
  return word;
}

/// The entry of `kOptionWords` that `word` (lowered) spells, in either
/// dash; null for none.
const OptionWord* FindOptionWord(std::string_view word) { return OptionSpelt(OneDash(word)); }

/// The option words, as the nearest word to a misspelling is looked for among them.
std::array<std::string_view, kOptionWords.size()> OptionWordList() {
  std::array<std::string_view, kOptionWords.size()> known{};
  std::transform(kOptionWords.begin(), kOptionWords.end(), known.begin(),
                 [](const OptionWord& option) { return option.Word; });
  return known;
}

/// A word that no run may pass over: a misspelt value word, or any other
/// "-NAME=VALUE" (with a word processor's dash too), which may have been
/// meant to set a value; why, with the right spelling where one is near.
/// Empty for a word that may be passed over.
std::string RefusedWord(const std::string& hyphened, const std::string& whole, const std::string& next) {
  const text::ShortString lowered = text::LowerStr(text::ShortString(hyphened));
  const std::string refused = "word '" + whole + "' not understood, and not passed over: ";
  if (const ValueWordName* meant = MisspeltValueWord(lowered.View())) {
    return refused + std::string(meant->Harm) + "; write " + RightSpelling(*meant, hyphened, next);
  }
  const std::size_t equals = hyphened.find('=');
  if (!hyphened.starts_with('-') || equals == std::string::npos) {
    return {};
  }
  const std::array<std::string_view, kOptionWords.size()> known = OptionWordList();
  const std::string nearest = NearestWord(hyphened, known);
  std::vector<std::string_view> value_words;
  std::copy_if(known.begin(), known.end(), std::back_inserter(value_words),
               [](std::string_view word) { return word.ends_with('='); });
  return refused + "emuload has no option " + hyphened.substr(0, equals + 1) +
         (nearest.empty() ? "; its options with a value are " + text::JoinedList(value_words, ", ", " and ")
                          : "; did you mean " + nearest + "?");
}

/// Reads one word after the first: `whole` as given, `word` lowered,
/// `next` the argument after it (empty at the end). Gives whether the word
/// took `next` as its value, as a misspelt "-base 0xE000" does.
bool ReadWord(CommandLine& command_line, const text::ShortString& word, const std::string& whole,
              const std::string& next) {
  const std::string_view lowered = word.View();
  const std::string quoted = "'" + whole + "'";
  if (const OptionWord* option = FindOptionWord(lowered)) {
    const std::size_t value_at = option->Word.ends_with('=') ? whole.find('=') + 1 : whole.size();
    if (!option->Take(command_line.Asked, whole.substr(value_at))) {
      command_line.PassedOver.push_back("word " + quoted + " passed over: " + std::string(RunName(command_line.Asked)) +
                                        " does not take it");
    }
    return false;
  }
  if (IsRunWord(OneDash(lowered)) || OneOf(word, kHelpWords) || OneOf(word, kVersionWords)) {
    command_line.PassedOver.push_back(
        "word " + quoted + " passed over: it chooses a run of its own, as the first word (emuload " + whole + " ...)");
    return false;
  }
  // A word processor's dash is read as the hyphen it stands for, here where
  // what the word was meant for is told.
  const std::string hyphened = WithHyphens(whole);
  if (std::string refused = RefusedWord(hyphened, whole, next); !refused.empty()) {
    if (command_line.WordProblem.empty()) {
      command_line.WordProblem = std::move(refused);
    }
    const ValueWordName* meant = MisspeltValueWord(text::LowerStr(text::ShortString(hyphened)).View());
    return meant != nullptr && ValueSpeltApart(*meant, hyphened, next);
  }
  const std::string nearest = NearestWord(hyphened, OptionWordList());
  command_line.PassedOver.push_back("unknown word " + quoted + " passed over" +
                                    (nearest.empty() ? std::string() : "; did you mean " + nearest + "?"));
  return false;
}

/// The words that a first word taken as a file name may have been meant
/// for, "-reset" before "-test" ("-rest" is as near to both).
constexpr std::array<std::string_view, 6> kFirstWords = {kResetWord, kTestWord,     kPortsWord,
                                                         kInfoWord,  kHelpWords[0], kVersionWords[0]};

/// The word of `kFirstWords` that `first`, a word with a dash taken as the
/// image's name, is nearest to; empty for none.
std::string NearestFirstWord(const std::string& first) {
  const std::string hyphened = WithHyphens(first);
  if (!hyphened.starts_with('-') || hyphened.find('=') != std::string::npos) {
    return {};
  }
  return NearestWord(hyphened, kFirstWords);
}

/// `word` as a shell reads it back: as it is where it holds nothing the
/// shell would take, in single quotes otherwise.
std::string ShellWord(const std::string& word) {
  constexpr std::string_view kPlain = "-_./=:,+@%";
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [kPlain](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           kPlain.find(c) != std::string_view::npos;
  });
  if (plain) {
    return word;
  }
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

/// Where the first of `arguments` is one of the options and names no file,
/// and a later word that is no option names one: that the image comes
/// first, with the words in the order that would program it. Empty
/// otherwise, and without `names_a_file`.
std::string ImageFirstNote(const platform::Arguments& arguments, const FileLookup& names_a_file) {
  const auto is_option = [&arguments](unsigned index) {
    return FindOptionWord(text::LowerStr(arguments.ArgText(index)).View()) != nullptr;
  };
  const std::string first = arguments.ArgWhole(1);
  if (!names_a_file || !is_option(1) || names_a_file(first)) {
    return {};
  }
  for (unsigned index = 2; index <= arguments.ArgCount(); ++index) {
    const std::string image = arguments.ArgWhole(index);
    if (is_option(index) || !names_a_file(image)) {
      continue;
    }
    std::string line = "emuload " + ShellWord(image);
    for (unsigned other = 1; other <= arguments.ArgCount(); ++other) {
      if (other != index) {
        // Two appends: GCC 12 at -O3 warns (falsely) of overlapping copies in " " + a string.
        line += ' ';
        line += ShellWord(arguments.ArgWhole(other));
      }
    }
    std::string note = "the image comes first: '" + first;
    note += "' is an option, and no file has that name; to program ";
    note += image;
    note += ", write ";
    note += line;
    return note;
  }
  return {};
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

std::string FormatWords(std::string_view prefix, std::string_view joint, std::string_view last_joint,
                        std::span<const image::FormatEntry> formats) {
  std::vector<std::string_view> words;
  for (const image::FormatEntry* entry : image::WordFormats(formats)) {
    words.push_back(entry->Word);
  }
  return text::JoinedList(words, joint, last_joint, prefix);
}

bool IsStandardInput(std::string_view name) {
  return name == kStandardInputName ||
         std::find(kStandardInputPaths.begin(), kStandardInputPaths.end(), name) != kStandardInputPaths.end();
}

std::string ImageSettings::Problem() const {
  for (const std::string* problem : {&BaseProblem, &FillProblem, &FormatProblem}) {
    if (!problem->empty()) {
      return *problem;
    }
  }
  return {};
}

image::LoadSettings ImageSettings::Loading() const { return image::LoadSettings{Base, FillByte, ForcedFormat}; }

std::string ProgramRun::Problem() const {
  if (std::string problem = Image.Problem(); !problem.empty()) {
    return problem;
  }
  if (Watch && IsStandardInput(Image.File)) {
    return "-watch cannot watch standard input (" + Image.File +
           "): give the image file's name (a file named - is reached as ./-)";
  }
  return {};
}

std::optional<std::string> PortOf(const Run& run) {
  return std::visit(
      [](const auto& kind) -> std::optional<std::string> {
        if constexpr (TakesPort<decltype(kind)>) {
          return kind.Port;
        }
        return std::nullopt;
      },
      run);
}

bool SlowOf(const Run& run) {
  return std::visit(
      [](const auto& kind) {
        if constexpr (TakesSlow<decltype(kind)>) {
          return kind.Slow;
        }
        return false;
      },
      run);
}

std::string ProblemOf(const Run& run) {
  return std::visit([](const auto& kind) { return kind.Problem(); }, run);
}

CommandLine ReadCommandLine(const platform::Arguments& arguments, const FileLookup& names_a_file) {
  CommandLine command_line;
  if (arguments.ArgCount() == 0) {
    return command_line;
  }
  command_line.Asked = RunOf(text::LowerStr(arguments.ArgText(1)));
  unsigned options_from = 2;
  if (auto* program = std::get_if<ProgramRun>(&command_line.Asked)) {
    program->Image.File = arguments.ArgWhole(1);
    command_line.FirstWordMeant = NearestFirstWord(program->Image.File);
    if (!command_line.FirstWordMeant.empty() && names_a_file && !names_a_file(program->Image.File)) {
      command_line.FirstWordHint =
          "no file is named " + program->Image.File + "; did you mean " + command_line.FirstWordMeant + "?";
    }
    command_line.ImageComesFirst = ImageFirstNote(arguments, names_a_file);
  } else if (auto* info = std::get_if<InfoRun>(&command_line.Asked); info != nullptr && arguments.ArgCount() >= 2) {
    info->Image.File = arguments.ArgWhole(2);
    options_from = 3;
  }
  // The questions answer whatever follows them.
  if (std::holds_alternative<HelpRun>(command_line.Asked) || std::holds_alternative<VersionRun>(command_line.Asked)) {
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
