// Fuzz target: the command line. The input is the words after the program
// name, each ended by a NUL byte (no word of a real argument list holds
// one); bytes after the last NUL are one more word.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "platform/arguments.h"
#include "require.h"

namespace emuload::fuzz {
namespace {

using app::CommandLine;
using app::RunKind;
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

/// The first field in which two command lines differ; empty when none does.
std::string Difference(const CommandLine& a, const CommandLine& b) {
  if (a.Kind != b.Kind) {
    return "the run";
  }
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
  return {};
}

void RequireSame(const CommandLine& a, const CommandLine& b, const std::string& what) {
  const std::string difference = Difference(a, b);
  Require(difference.empty(), what + ": they differ in " + difference);
}

/// How `WordsOf` writes a usable "-base=".
enum class BaseSpelling { Hex, Decimal };

/// The words that ask for `command_line`: the run's own words, then each
/// option it holds. A "-base=" that cannot be used is written as the word
/// that its problem names.
Words WordsOf(const CommandLine& command_line, BaseSpelling spelling) {
  Words words;
  switch (command_line.Kind) {
    case RunKind::Missing:
      return words;
    case RunKind::LineTest:
      words = {"-test"};
      break;
    case RunKind::Reset:
      words = {"-reset"};
      break;
    case RunKind::Help:
      words = {"--help"};
      break;
    case RunKind::Version:
      words = {"--version"};
      break;
    case RunKind::Ports:
      words = {"-ports"};
      break;
    case RunKind::Info:
      words = {"-info", command_line.ImageFile};
      break;
    case RunKind::Program:
      words = {command_line.ImageFile};
      break;
  }
  if (command_line.Slow) {
    words.emplace_back("-slow");
  }
  if (command_line.NoSound) {
    words.emplace_back("-nosound");
  }
  if (command_line.Watch) {
    words.emplace_back("-watch");
  }
  if (command_line.Port) {
    words.push_back("-port=" + *command_line.Port);
  }
  if (!command_line.BaseProblem.empty()) {
    const std::size_t tail = command_line.BaseProblem.rfind(kBaseProblemTail);
    Require(command_line.BaseProblem.starts_with(kBaseOption) && tail != std::string::npos,
            "a -base= problem that does not name its word: " + command_line.BaseProblem);
    words.push_back(command_line.BaseProblem.substr(0, tail));
  } else if (command_line.Base != 0) {
    constexpr std::size_t kMostDigits = 16;
    char value[kMostDigits];
    std::snprintf(value, sizeof value, spelling == BaseSpelling::Hex ? "0x%X" : "%u",
                  static_cast<unsigned>(command_line.Base));
    words.push_back(std::string(kBaseOption) + value);
  }
  return words;
}

/// How many words the run itself takes: the first, and for "-info" the image after it.
std::size_t RunWords(const CommandLine& command_line, const Words& words) {
  return command_line.Kind == RunKind::Info && words.size() >= 2 ? 2 : 1;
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
    Require(read.Kind == RunKind::Missing, "no words but a run");
    return;
  }
  Require(read.Kind != RunKind::Missing, "words but no run");
  const std::size_t run_words = RunWords(read, words);
  // The run's own words alone choose the run and name the file, unchanged.
  const CommandLine run_alone = Read(Words(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(run_words)));
  Require(run_alone.Kind == read.Kind && run_alone.ImageFile == read.ImageFile,
          "an option changes the run or the file");
  std::string file_word;  // the word that names the image file, if the run has one
  if (read.Kind == RunKind::Program) {
    file_word = words[0];
  } else if (read.Kind == RunKind::Info && run_words == 2) {
    file_word = words[1];
  }
  Require(read.ImageFile == file_word, "the image file is not the word as given");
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
