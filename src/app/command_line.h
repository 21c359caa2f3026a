#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/format.h"
#include "platform/arguments.h"

namespace emuload::app {

/// What the first argument asks for.
enum class RunKind {
  Missing,   ///< no argument at all
  LineTest,  ///< "-test"
  Reset,     ///< "-reset"
  Program,   ///< any other first argument: the image file
  Help,      ///< "--help", "-h", "-help", "-?": the usage text, nothing touched
  Version,   ///< "--version", "-version"
  Ports,     ///< "-ports": the ports this machine offers, nothing claimed
  Info,      ///< "-info IMAGE": what the image holds, no port touched
};

/// The image file name that means standard input.
inline constexpr std::string_view kStandardInputName = "-";

/// Whether the image file `name` is standard input: "-", or one of the
/// paths that the system gives it ("/dev/stdin", "/dev/fd/0",
/// "/proc/self/fd/0").
[[nodiscard]] bool IsStandardInput(std::string_view name);

/// The command line, read once from the arguments: the run, the image file
/// and the options after the first argument. The main flow, the watch and
/// the window all take it; the window makes one of its own.
struct CommandLine {
  RunKind Kind = RunKind::Missing;
  /// The image file of a programming run (the first argument as given) or
  /// of "-info" (the argument after it; empty when there is none).
  std::string ImageFile;
  bool Slow = false;     ///< "-slow"
  bool NoSound = false;  ///< "-nosound"
  bool Watch = false;    ///< "-watch"
  /// "-port=VALUE": the port, as EMULOAD_PORT names one, and winning over it.
  std::optional<std::string> Port;
  /// "-base=ADDR": the image address that lands at board address 0.
  std::uint32_t Base = 0;
  /// Why the "-base=" given cannot be used; empty when it can (or none was given).
  std::string BaseProblem;
  /// "-fill=VALUE" and "-format=VALUE" as given, for the image to read.
  std::optional<std::string> Fill;
  std::optional<std::string> Format;
  /// The words after the first that the run passes over, each as standard
  /// error names it: unknown ones with the nearest known word, known ones
  /// that this run does not take.
  std::vector<std::string> PassedOver;
  /// Why a word cannot be passed over: a misspelt value word (-base, -port,
  /// -fill, -format), with its right spelling; empty when there is none.
  /// The run is refused before anything is touched.
  std::string WordProblem;
  /// What "-fill=" gave: the byte at every board address that the image
  /// does not give, or why the value cannot be used.
  std::uint8_t FillByte = 0;
  std::string FillProblem;
  /// What "-format=" gave: the format the image is read as (nothing: told by
  /// its content), or why the value cannot be used.
  std::optional<image::Format> ForcedFormat;
  std::string FormatProblem;

  /// Why the run cannot start, as standard error gives it: the first of the
  /// problems of its values; empty when there is none. A run carries only
  /// the settings it takes (a word that it does not take is passed over, and
  /// the window fills in only the run's own), so it is held to those alone.
  /// A watch of standard input is told from the settings themselves, so a
  /// run that the window builds is held to it as a typed one is.
  [[nodiscard]] std::string Problem() const;
};

/// Reads `arguments`: the first word, lowered, selects the run; the words
/// after it, lowered, set the options they name. "--base=", "--port=",
/// "--fill=" and "--format=" are the one-dash words. Any other word is
/// passed over and named, except a misspelt value word, which is refused.
[[nodiscard]] CommandLine ReadCommandLine(const platform::Arguments& arguments);

/// Reads the value of "-base=": hexadecimal after "0x" or decimal, from 0 to
/// 0xFFFFFFFF. Nothing for anything else.
[[nodiscard]] std::optional<std::uint32_t> ReadBaseAddress(std::string_view value);

/// The words of "-format=", from the table of formats, raw first, each
/// after `prefix`, joined by `joint` and the last by `last_joint`:
/// "-format=raw, -format=ihex, -format=srec or -format=elf".
[[nodiscard]] std::string FormatWords(std::string_view prefix, std::string_view joint, std::string_view last_joint);

}  // namespace emuload::app
