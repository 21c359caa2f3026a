// The window's command line, read as emuload's.
#include <array>
#include <string_view>
#include <utility>
#include <variant>

#include "app/word_spelling.h"
#include "assembly/session_model.h"
#include "image/format_table.h"
#include "image/hex_text.h"
#include "port/port_choice.h"
#include "text/text_utils.h"

namespace emuload::assembly {
namespace {

/// A run word of the command line and the window's button that runs it.
struct RunWordButton {
  std::string_view Word;
  std::string_view Button;
};

constexpr std::array<RunWordButton, 4> kRunWordButtons = {{
    {"-reset", "press Reset"},
    {"-test", "press Line test"},
    {"-info", "the panel under the map shows what it tells"},
    {"-ports", "the Port list holds what it lists"},
}};

/// The run word that `word` is (in any case, with one dash or two), or null.
const RunWordButton* RunWordOf(const std::string& word) {
  const std::string hyphened = app::WithHyphens(word);
  const text::ShortString lowered = text::LowerStr(text::ShortString(hyphened));
  std::string bare(lowered.View());
  if (bare.starts_with("--")) {
    bare.erase(0, 1);
  }
  for (const RunWordButton& run : kRunWordButtons) {
    if (bare == run.Word) {
      return &run;
    }
  }
  return nullptr;
}

bool IsImageWord(const std::string& word) { return word == app::kStandardInputName || !word.starts_with('-'); }

}  // namespace

WindowStart ReadWindowWords(const std::vector<std::string>& words, const app::FileLookup& names_a_file) {
  WindowStart start;
  std::vector<std::string> line = {std::string()};
  for (const std::string& word : words) {
    if (const RunWordButton* run = RunWordOf(word)) {
      start.Notes.push_back("word '" + word + "' starts nothing in the window: " + std::string(run->Button));
    } else if (!start.Image && IsImageWord(word)) {
      start.Image = word;
      line.front() = word;
    } else {
      line.push_back(word);
    }
  }
  const app::CommandLine read = app::ReadCommandLine(platform::Arguments(line), names_a_file);
  start.Notes.insert(start.Notes.end(), read.PassedOver.begin(), read.PassedOver.end());
  const auto* program = std::get_if<app::ProgramRun>(&read.Asked);
  if (!read.WordProblem.empty()) {
    start.Problem = read.WordProblem;
    return start;
  }
  if (program == nullptr) {
    return start;
  }
  if (std::string problem = program->Image.Problem(); !problem.empty()) {
    start.Problem = std::move(problem);
    return start;
  }
  if (program->Image.Base != 0) {
    start.Base = image::AddressText(program->Image.Base);
  }
  start.Fill = program->Image.Fill;
  start.Format = program->Image.Format;
  if (program->Port) {
    // Refused as a run refuses it when it comes to open the port.
    if (const Result<port::PortChoice> choice = port::ParsePortChoice(program->Port->c_str()); !choice) {
      start.Problem = "cannot use port " + *program->Port + ": " + choice.Error().Reason;
      return start;
    }
    start.Port = InitialPort({}, program->Port);
  }
  start.Slow = program->Slow;
  start.NoSound = program->NoSound;
  start.Watch = program->Watch;
  return start;
}

std::vector<FormatChoice> FormatChoices(std::span<const image::FormatEntry> formats) {
  std::vector<FormatChoice> choices;
  for (const image::FormatEntry* entry : image::WordFormats(formats)) {
    choices.push_back({std::string(entry->Word), "-format=" + std::string(entry->Word) + ": read the image as " +
                                                     std::string(entry->Files) + ", whatever its content"});
  }
  return choices;
}

}  // namespace emuload::assembly
