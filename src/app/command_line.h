#pragma once

#include <string>

#include "platform/arguments.h"

namespace emuload::app {

/// The run that the first argument asks for.
enum class RunKind {
  Missing,   ///< no argument at all
  LineTest,  ///< "-test"
  Reset,     ///< "-reset"
  Program,   ///< any other first argument: the image file
};

/// The command line, read once from the arguments: the run, the image file
/// and the options after the first argument. The main flow, the watch and
/// the window all take it; the window makes one of its own.
struct CommandLine {
  RunKind Kind = RunKind::Missing;
  /// The image file of a programming run: the first argument as given.
  std::string ImageFile;
  bool Slow = false;     ///< "-slow"
  bool NoSound = false;  ///< "-nosound"
  bool Watch = false;    ///< "-watch"
};

/// Reads `arguments`: the first word, lowered, selects the run; the words
/// after it, lowered, set the options they name, and any other is passed over.
[[nodiscard]] CommandLine ReadCommandLine(const platform::Arguments& arguments);

/// The words of a command line that asks for what `command_line` holds,
/// for showing it to a person.
[[nodiscard]] std::string Spelled(const CommandLine& command_line);

}  // namespace emuload::app
