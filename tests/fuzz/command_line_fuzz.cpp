// Fuzz target: the command line. The input is the words after the program
// name, each ended by a NUL byte (no word of a real argument list holds one).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "platform/arguments.h"
#include "require.h"

namespace emuload::fuzz {
namespace {

using app::CommandLine;
using app::RunKind;
using Words = std::vector<std::string>;

Words WordsOf(const std::uint8_t* data, std::size_t size) {
  Words words;
  if (size == 0) {
    return words;
  }
  words.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      words.emplace_back();
    } else {
      words.back() += static_cast<char>(data[i]);
    }
  }
  return words;
}

CommandLine Read(const Words& words) { return app::ReadCommandLine(platform::Arguments(words)); }

/// Whether two readings ask for the same run: `Spelled` says all that a
/// command line holds besides the kind.
bool Same(const CommandLine& a, const CommandLine& b) {
  return a.Kind == b.Kind && a.ImageFile == b.ImageFile && app::Spelled(a) == app::Spelled(b);
}

/// `words` with every word after the first given twice in its place, and
/// `words` with all the words after the first given again at the end.
Words Doubled(const Words& words) {
  Words doubled(words.begin(), words.begin() + 1);
  for (std::size_t i = 1; i < words.size(); ++i) {
    doubled.push_back(words[i]);
    doubled.push_back(words[i]);
  }
  return doubled;
}
Words Repeated(const Words& words) {
  Words repeated = words;
  repeated.insert(repeated.end(), words.begin() + 1, words.end());
  return repeated;
}

/// `text` cut at each blank, as a shell cuts a line of words.
Words Split(const std::string& text) {
  Words words(1);
  for (const char ch : text) {
    if (ch == ' ') {
      words.emplace_back();
    } else {
      words.back() += ch;
    }
  }
  return words;
}

void Check(const Words& words) {
  const CommandLine read = Read(words);
  Require(Same(read, Read(words)), "two readings of one command line differ");
  if (words.empty()) {
    Require(read.Kind == RunKind::Missing, "no words but a run");
    return;
  }
  Require(read.Kind != RunKind::Missing, "words but no run");
  // The first word alone chooses the run and names the file, unchanged.
  const CommandLine first_only = Read(Words(words.begin(), words.begin() + 1));
  Require(first_only.Kind == read.Kind && first_only.ImageFile == read.ImageFile,
          "a word after the first changes the run or the file");
  Require(read.Kind == RunKind::Program ? read.ImageFile == words[0] : read.ImageFile.empty(),
          "the image file is not the first word as given");
  // Options said twice, in place or again after the rest, ask for the same.
  Require(Same(read, Read(Doubled(words))), "an option given twice in a row changes the command line");
  Require(Same(read, Read(Repeated(words))), "options given again at the end change the command line");
  // The words that `Spelled` shows read back as the same command line.
  if (read.Kind != RunKind::Program || (!read.ImageFile.empty() && read.ImageFile.find(' ') == std::string::npos)) {
    Require(Same(read, Read(Split(app::Spelled(read)))), "the spelled command line reads back as another");
  }
}

}  // namespace
}  // namespace emuload::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  emuload::fuzz::Check(emuload::fuzz::WordsOf(data, size));
  return 0;
}
