#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "image/format.h"
#include "image/format_table.h"
#include "image/loader.h"
#include "platform/arguments.h"

namespace emuload::app {

/// The image file name that means standard input.
inline constexpr std::string_view kStandardInputName = "-";

/// Whether the image file `name` is standard input: "-", or one of the
/// paths that the system gives it ("/dev/stdin", "/dev/fd/0",
/// "/proc/self/fd/0").
[[nodiscard]] bool IsStandardInput(std::string_view name);

/// The image file of a run and how it is read: what a programming run and
/// "-info" share.
struct ImageSettings {
  /// The file: a programming run's first argument as given, the argument
  /// after "-info" (empty when there is none).
  std::string File;
  /// "-base=ADDR": the image address that lands at board address 0.
  std::uint32_t Base = 0;
  /// Why the "-base=" given cannot be used; empty when it can (or none was given).
  std::string BaseProblem;
  /// "-fill=VALUE" as given; what it gave: the byte at every board address
  /// that the image does not give, or why the value cannot be used.
  std::optional<std::string> Fill;
  std::uint8_t FillByte = 0;
  std::string FillProblem;
  /// "-format=VALUE" as given; what it gave: the format the image is read as
  /// (nothing: told by its content), or why the value cannot be used.
  std::optional<std::string> Format;
  std::optional<image::Format> ForcedFormat;
  std::string FormatProblem;

  /// The first of the problems of the values; empty when there is none.
  [[nodiscard]] std::string Problem() const;
  /// The settings that the image is loaded with.
  [[nodiscard]] image::LoadSettings Loading() const;
  bool operator==(const ImageSettings&) const = default;
};

// The runs that the first argument chooses. Each holds the settings it
// takes and nothing else, and its `Problem` says why it cannot start, as
// standard error gives it (empty when it can); `kName` is the run as "does
// not take it" names it.

/// No argument at all: the banner and the request for one.
struct MissingRun {
  [[nodiscard]] std::string Problem() const { return {}; }
  bool operator==(const MissingRun&) const = default;
};

/// "-test": the line test.
struct LineTestRun {
  static constexpr std::string_view kName = "the line test (-test)";
  /// "-port=VALUE": the port, as EMULOAD_PORT names one, and winning over it.
  std::optional<std::string> Port;
  [[nodiscard]] std::string Problem() const { return {}; }
  bool operator==(const LineTestRun&) const = default;
};

/// "-reset": programming mode and back, which resets the target.
struct ResetRun {
  static constexpr std::string_view kName = "the reset run (-reset)";
  bool Slow = false;     ///< "-slow"
  bool NoSound = false;  ///< "-nosound"
  std::optional<std::string> Port;
  [[nodiscard]] std::string Problem() const { return {}; }
  bool operator==(const ResetRun&) const = default;
};

/// Any other first argument: a programming run of the image file it names.
struct ProgramRun {
  static constexpr std::string_view kName = "a programming run";
  ImageSettings Image;
  bool Slow = false;     ///< "-slow"
  bool NoSound = false;  ///< "-nosound"
  bool Watch = false;    ///< "-watch"
  std::optional<std::string> Port;
  /// The image's problem, then a watch of standard input, which is told
  /// from the settings themselves, so that a run that the window builds is
  /// held to it as a typed one is.
  [[nodiscard]] std::string Problem() const;
  bool operator==(const ProgramRun&) const = default;
};

/// "--help", "-h", "-help", "-?", "/?": the usage text, nothing touched.
struct HelpRun {
  [[nodiscard]] std::string Problem() const { return {}; }
  bool operator==(const HelpRun&) const = default;
};

/// "--version", "-version".
struct VersionRun {
  [[nodiscard]] std::string Problem() const { return {}; }
  bool operator==(const VersionRun&) const = default;
};

/// "-ports": the ports this machine offers, nothing claimed.
struct PortsRun {
  static constexpr std::string_view kName = "-ports";
  [[nodiscard]] std::string Problem() const { return {}; }
  bool operator==(const PortsRun&) const = default;
};

/// "-info IMAGE": what the image holds, no port touched.
struct InfoRun {
  static constexpr std::string_view kName = "-info";
  ImageSettings Image;
  [[nodiscard]] std::string Problem() const { return Image.Problem(); }
  bool operator==(const InfoRun&) const = default;
};

/// What the first argument asks for, with its settings. A word after the
/// first is taken by the runs whose settings hold what it sets, and passed
/// over and named by the others, so a run never carries a setting that it
/// does not take.
using Run = std::variant<MissingRun, LineTestRun, ResetRun, ProgramRun, HelpRun, VersionRun, PortsRun, InfoRun>;

/// The command line, read once from the arguments: the run, and what the
/// reading found of the words after it. The main flow, the watch and the
/// window all take it; the window makes one of its own.
struct CommandLine {
  /// The run that the first argument chose.
  Run Asked;
  /// The words after the first that the run passes over, each as standard
  /// error names it: unknown ones with the nearest known word, known ones
  /// that this run does not take.
  std::vector<std::string> PassedOver;
  /// Why a word cannot be passed over: a misspelt value word (-base, -port,
  /// -fill, -format), with its right spelling; empty when there is none.
  /// The run is refused before anything is touched.
  std::string WordProblem;
  /// Where the first word is one of the options, names no file, and a later
  /// word names one: that the image comes first, with the command line that
  /// would program it. Told before the port is touched; the run goes on as
  /// its first word asks.
  std::string ImageComesFirst;
  /// The run word that a first word taken as the image's name is nearest to
  /// ("-reset" for "-rest"), for the refusal of a file that does not exist;
  /// empty when none is near.
  std::string FirstWordMeant;
  /// That line for a port that cannot be opened, which ends the run before
  /// the file's absence is told: said only where no file has that name.
  std::string FirstWordHint;
};

/// Whether `path` names a file (not a folder) that exists: what the reading
/// of the command line asks of the words around an option typed first.
using FileLookup = std::function<bool(const std::string& path)>;

/// Why `run` cannot start: its kind's `Problem`.
[[nodiscard]] std::string ProblemOf(const Run& run);

/// The "-port=" that `run` was given, for the kinds that take one; nothing
/// for the others and where none was given.
[[nodiscard]] std::optional<std::string> PortOf(const Run& run);

/// Whether `run` is slow: "-slow", for the kinds that take it.
[[nodiscard]] bool SlowOf(const Run& run);

/// Reads `arguments`: the first word, lowered, selects the run; the words
/// after it, lowered, set the options they name. The GNU double-dash
/// spellings ("--reset", "--slow", "--base=") are the one-dash words. Any
/// other word is passed over and named, except a misspelt value word and
/// any other "-NAME=VALUE", which are refused. `names_a_file`, where given,
/// tells the files named around an option typed first.
[[nodiscard]] CommandLine ReadCommandLine(const platform::Arguments& arguments, const FileLookup& names_a_file = {});

/// Reads the value of "-base=": hexadecimal after "0x" or decimal, from 0 to
/// 0xFFFFFFFF. Nothing for anything else.
[[nodiscard]] std::optional<std::uint32_t> ReadBaseAddress(std::string_view value);

/// The words of "-format=", from a table of formats (the program's own
/// unless told), the fallback (raw) first, each after `prefix`, joined by
/// `joint` and the last by `last_joint`:
/// "-format=raw, -format=ihex, -format=srec or -format=elf".
[[nodiscard]] std::string FormatWords(std::string_view prefix, std::string_view joint, std::string_view last_joint,
                                      std::span<const image::FormatEntry> formats = image::FormatTable());

}  // namespace emuload::app
