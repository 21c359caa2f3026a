#include "app/command_line.h"

#include "text/text_utils.h"

namespace emuload::app {
namespace {

constexpr std::string_view kTestWord = "-test";
constexpr std::string_view kResetWord = "-reset";
constexpr std::string_view kSlowWord = "-slow";
constexpr std::string_view kNoSoundWord = "-nosound";
constexpr std::string_view kWatchWord = "-watch";

}  // namespace

CommandLine ReadCommandLine(const platform::Arguments& arguments) {
  CommandLine command_line;
  if (arguments.ArgCount() == 0) {
    return command_line;
  }
  const text::ShortString first = text::LowerStr(arguments.ArgText(1));
  if (first == kTestWord) {
    command_line.Kind = RunKind::LineTest;
  } else if (first == kResetWord) {
    command_line.Kind = RunKind::Reset;
  } else {
    command_line.Kind = RunKind::Program;
    command_line.ImageFile = arguments.ArgWhole(1);
  }
  for (unsigned index = 2; index <= arguments.ArgCount(); ++index) {
    const text::ShortString word = text::LowerStr(arguments.ArgText(index));
    if (word == kSlowWord) {
      command_line.Slow = true;
    } else if (word == kNoSoundWord) {
      command_line.NoSound = true;
    } else if (word == kWatchWord) {
      command_line.Watch = true;
    }
  }
  return command_line;
}

std::string Spelled(const CommandLine& command_line) {
  std::string words;
  switch (command_line.Kind) {
    case RunKind::Missing:
      return words;
    case RunKind::LineTest:
      words = kTestWord;
      break;
    case RunKind::Reset:
      words = kResetWord;
      break;
    case RunKind::Program:
      words = command_line.ImageFile;
      break;
  }
  for (const auto& [set, word] : {std::pair{command_line.Slow, kSlowWord}, std::pair{command_line.NoSound, kNoSoundWord},
                                  std::pair{command_line.Watch, kWatchWord}}) {
    if (set) {
      words += ' ';
      words += word;
    }
  }
  return words;
}

}  // namespace emuload::app
