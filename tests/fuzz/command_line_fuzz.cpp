// Fuzz target: the command line. The input is the words after the program
// name, each ended by a NUL byte (no word of a real argument list holds
// one); bytes after the last NUL are one more word.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "platform/arguments.h"
#include "require.h"

namespace emuload::fuzz {
namespace {

using app::CommandLine;
using Words = std::vector<std::string>;

/// What follows the word in the problem of a "-base=" that cannot be used.
constexpr std::string_view kBaseProblemTail = ": not an address";
constexpr std::string_view kBaseOption = "-base=";

Words WordsOfInput(const std::uint8_t* data, std::size_t size) {
  Words words;
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (!word.empty()) {
    words.push_back(word);
  }
  return words;
}

CommandLine Read(const Words& words) { return app::ReadCommandLine(platform::Arguments(words)); }

/// The settings of a run side by side, as the words give them: each kind's
/// own, and for the settings it does not take what a run without the word
/// has.
struct Settings {
  std::string ImageFile;
  bool Slow = false;
  bool NoSound = false;
  bool Watch = false;
  std::optional<std::string> Port;
  std::uint32_t Base = 0;
  std::string BaseProblem;
  std::optional<std::string> Fill;
  std::optional<std::string> Format;
};

Settings SettingsOf(const app::Run& run) {
  Settings settings;
  std::visit(
      [&settings](const auto& kind) {
        if constexpr (requires { kind.Image; }) {
          settings.ImageFile = kind.Image.File;
          settings.Base = kind.Image.Base;
          settings.BaseProblem = kind.Image.BaseProblem;
          settings.Fill = kind.Image.Fill;
          settings.Format = kind.Image.Format;
        }
        if constexpr (requires { kind.Slow; }) {
          settings.Slow = kind.Slow;
        }
        if constexpr (requires { kind.NoSound; }) {
          settings.NoSound = kind.NoSound;
        }
        if constexpr (requires { kind.Watch; }) {
          settings.Watch = kind.Watch;
        }
        if constexpr (requires { kind.Port; }) {
          settings.Port = kind.Port;
        }
      },
      run);
  return settings;
}

/// The first field in which two command lines differ; empty when none does.
std::string Difference(const CommandLine& first, const CommandLine& second) {
  if (first.Asked.index() != second.Asked.index()) {
    return "the run";
  }
  const Settings a = SettingsOf(first.Asked);
  const Settings b = SettingsOf(second.Asked);
  if (a.ImageFile != b.ImageFile) {
    return "the image file ('" + a.ImageFile + "' and '" + b.ImageFile + "')";
  }
  if (a.Slow != b.Slow) {
    return "-slow";
  }
  if (a.NoSound != b.NoSound) {
    return "-nosound";
  }
  if (a.Watch != b.Watch) {
    return "-watch";
  }
  if (a.Port != b.Port) {
    return "-port= ('" + a.Port.value_or("(none)") + "' and '" + b.Port.value_or("(none)") + "')";
  }
  if (a.Base != b.Base) {
    return "-base= (" + std::to_string(a.Base) + " and " + std::to_string(b.Base) + ")";
  }
  if (a.BaseProblem != b.BaseProblem) {
    return "the -base= problem ('" + a.BaseProblem + "' and '" + b.BaseProblem + "')";
  }
  if (a.Fill != b.Fill) {
    return "-fill= ('" + a.Fill.value_or("(none)") + "' and '" + b.Fill.value_or("(none)") + "')";
  }
  if (a.Format != b.Format) {
    return "-format= ('" + a.Format.value_or("(none)") + "' and '" + b.Format.value_or("(none)") + "')";
  }
  // What the words gave (the fill byte, the format, their problems) follows
  // from the words; a setting that the fields above leave out is told here.
  if (!(first.Asked == second.Asked)) {
    return "a setting of the run that has no line here";
  }
  return {};
}

void RequireSame(const CommandLine& a, const CommandLine& b, const std::string& what) {
  const std::string difference = Difference(a, b);
  Require(difference.empty(), what + ": they differ in " + difference);
}

/// How `WordsOf` writes a usable "-base=".
enum class BaseSpelling { Hex, Decimal };

// The run's own words: the first, and the image after "-info".
Words OwnWords(const app::MissingRun& /*run*/) { return {}; }
Words OwnWords(const app::LineTestRun& /*run*/) { return {"-test"}; }
Words OwnWords(const app::ResetRun& /*run*/) { return {"-reset"}; }
Words OwnWords(const app::ProgramRun& run) { return {run.Image.File}; }
Words OwnWords(const app::HelpRun& /*run*/) { return {"--help"}; }
Words OwnWords(const app::VersionRun& /*run*/) { return {"--version"}; }
Words OwnWords(const app::PortsRun& /*run*/) { return {"-ports"}; }
Words OwnWords(const app::InfoRun& run) { return {"-info", run.Image.File}; }

/// The words that ask for `command_line`: the run's own words, then each
/// option it holds. A "-base=" that cannot be used is written as the word
/// that its problem names.
Words WordsOf(const CommandLine& command_line, BaseSpelling spelling) {
  Words words = std::visit([](const auto& run) { return OwnWords(run); }, command_line.Asked);
  if (std::holds_alternative<app::MissingRun>(command_line.Asked)) {
    return words;
  }
  const Settings settings = SettingsOf(command_line.Asked);
  if (settings.Slow) {
    words.emplace_back("-slow");
  }
  if (settings.NoSound) {
    words.emplace_back("-nosound");
  }
  if (settings.Watch) {
    words.emplace_back("-watch");
  }
  if (settings.Port) {
    words.push_back("-port=" + *settings.Port);
  }
  if (!settings.BaseProblem.empty()) {
    const std::size_t tail = settings.BaseProblem.rfind(kBaseProblemTail);
    Require(settings.BaseProblem.starts_with(kBaseOption) && tail != std::string::npos,
            "a -base= problem that does not name its word: " + settings.BaseProblem);
    words.push_back(settings.BaseProblem.substr(0, tail));
  } else if (settings.Base != 0) {
    constexpr std::size_t kMostDigits = 16;
    char value[kMostDigits];
    std::snprintf(value, sizeof value, spelling == BaseSpelling::Hex ? "0x%X" : "%u",
                  static_cast<unsigned>(settings.Base));
    words.push_back(std::string(kBaseOption) + value);
  }
  if (settings.Fill) {
    words.push_back("-fill=" + *settings.Fill);
  }
  if (settings.Format) {
    words.push_back("-format=" + *settings.Format);
  }
  return words;
}

/// How many words the run itself takes: the first, and for "-info" the image after it.
std::size_t RunWords(const CommandLine& command_line, const Words& words) {
  return std::holds_alternative<app::InfoRun>(command_line.Asked) && words.size() >= 2 ? 2 : 1;
}

/// `words` with each option given twice in its place.
Words Doubled(const Words& words, std::size_t run_words) {
  Words doubled(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(run_words));
  for (std::size_t i = run_words; i < words.size(); ++i) {
    doubled.push_back(words[i]);
    doubled.push_back(words[i]);
  }
  return doubled;
}

/// `words` with all the options given again at the end.
Words Repeated(const Words& words, std::size_t run_words) {
  Words repeated = words;
  repeated.insert(repeated.end(), words.begin() + static_cast<std::ptrdiff_t>(run_words), words.end());
  return repeated;
}

void Check(const Words& words) {
  const CommandLine read = Read(words);
  RequireSame(read, Read(words), "two readings of one command line");
  if (words.empty()) {
    Require(std::holds_alternative<app::MissingRun>(read.Asked), "no words but a run");
    return;
  }
  Require(!std::holds_alternative<app::MissingRun>(read.Asked), "words but no run");
  const std::size_t run_words = RunWords(read, words);
  // The run's own words alone choose the run and name the file, unchanged.
  const CommandLine run_alone = Read(Words(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(run_words)));
  Require(run_alone.Asked.index() == read.Asked.index() &&
              SettingsOf(run_alone.Asked).ImageFile == SettingsOf(read.Asked).ImageFile,
          "an option changes the run or the file");
  std::string file_word;  // the word that names the image file, if the run has one
  if (std::holds_alternative<app::ProgramRun>(read.Asked)) {
    file_word = words[0];
  } else if (std::holds_alternative<app::InfoRun>(read.Asked) && run_words == 2) {
    file_word = words[1];
  }
  Require(SettingsOf(read.Asked).ImageFile == file_word, "the image file is not the word as given");
  // Options said twice, in place or again after the rest, ask for the same.
  RequireSame(read, Read(Doubled(words, run_words)), "an option given twice in a row");
  RequireSame(read, Read(Repeated(words, run_words)), "options given again at the end");
  // The command line written back as words reads as itself.
  RequireSame(read, Read(WordsOf(read, BaseSpelling::Hex)), "the command line written back (hex base)");
  RequireSame(read, Read(WordsOf(read, BaseSpelling::Decimal)), "the command line written back (decimal base)");
}

}  // namespace
}  // namespace emuload::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  emuload::fuzz::Check(emuload::fuzz::WordsOfInput(data, size));
  return 0;
}
