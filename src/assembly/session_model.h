#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/run_events.h"
// The window's Help shows the usage text of --help (`UsageText`), which the
// window reaches through its model alone.
#include "assembly/usage_text.h"

namespace emuload::port {
struct DeviceTable;
struct PortEntry;
}  // namespace emuload::port

namespace emuload::assembly {

/// The base field, read by the rule of `-base=` (hexadecimal after "0x",
/// else decimal); an empty field is base 0.
struct BaseField {
  std::optional<std::uint32_t> Value;
  /// The value as the window keeps it, "0x1000"; empty when there is none.
  std::string Hex;
  /// What the field was understood as ("board address 0 is image address
  /// 0x1000" for 0x1000 or 4096), or why it cannot be used, with the fix.
  std::string Shown;
};
[[nodiscard]] BaseField ReadBaseField(std::string_view text);

/// The fill field, read by the rule of `-fill=` (0x hex or decimal, 0-255);
/// an empty field is 0x00.
struct FillField {
  std::optional<std::uint8_t> Value;
  /// What the field was understood as ("0xFF = 255"), or why it cannot be used.
  std::string Shown;
};
[[nodiscard]] FillField ReadFillField(std::string_view text);

/// A base remembered by an older window, whose field took hexadecimal
/// digits without "0x" ("E000"), as the field's text of today ("0xE000").
/// Text that already follows today's rule, or that no rule reads, is kept.
[[nodiscard]] std::string MigratedBase(std::string_view remembered);

/// One port of the window's list: a port of the machine, or a device's own
/// entry (with a setting of its own in a field beside it).
struct PortItem {
  /// The EMULOAD_PORT value that selects it; for a device's own entry, the
  /// device's name.
  std::string Value;
  /// What it is, as `emuload -ports` says it.
  std::string Description;
  bool MayOpen = false;
  /// What makes it openable, where it is not.
  std::string Fix;
  /// A device's own entry: what the list shows for it; empty for a port of
  /// the machine, shown by its value and description.
  std::string Words = {};
  /// What the entry's setting field takes, as the empty field says it;
  /// empty when it has no field.
  std::string SettingHint = {};
  /// Whether the window may show it but never picks it by itself
  /// (`port::PortEntry::OnlyWhenNamed`).
  bool OnlyWhenNamed = false;

  bool operator==(const PortItem&) const = default;
};

/// Where the window's ports come from: for each device of the core's
/// table, the ports that it lists, as `emuload -ports` does, or its own
/// entry; the rescan looks at them again. A test gives its own.
struct PortFinder {
  std::function<std::vector<PortItem>()> All;
  /// This machine's ports, as `emuload -ports` lists them.
  static PortFinder OfThisMachine();
  /// The ports that the devices of `devices` list, looked at anew each
  /// time; `devices` must outlive the finder. The machine's are those of
  /// its built-in table.
  static PortFinder Of(const port::DeviceTable& devices);
};

/// The kinds of real port that the devices of `devices` reach, as their
/// open failures name them (their `Noun`), each once, joined by "," and "or".
[[nodiscard]] std::string PortKinds(const port::DeviceTable& devices);
/// Those of the machine's devices, for the window's About.
[[nodiscard]] std::string PortKinds();

/// The window's entries of the devices of `devices`, whose ports are
/// `entries` (a list of `-ports`), in its order: each device's own entry in
/// place of its ports where it has one, the others' ports as listed.
[[nodiscard]] std::vector<PortItem> PortItems(const port::DeviceTable& devices,
                                              const std::vector<port::PortEntry>& entries);
/// Those of the machine's devices.
[[nodiscard]] std::vector<PortItem> PortItems(const std::vector<port::PortEntry>& entries);

/// The own entries of the devices of `devices` alone, for a test's list of
/// made-up ports.
[[nodiscard]] std::vector<PortItem> OwnEntries(const port::DeviceTable& devices);
[[nodiscard]] std::vector<PortItem> OwnEntries();

/// A port as the window's controls hold it: a port's value or a device's
/// own entry by its `PortItem::Value`, and the text of that entry's field.
struct PortSetting {
  std::string Port;
  std::string Setting;
  bool operator==(const PortSetting&) const = default;
};

/// The port a window starts with: the one it remembers, else EMULOAD_PORT's
/// (a value of a device with an entry of its own is that entry, with the
/// device's setting of the value in its field), else none (the list's
/// first). A device's own entry remembered by its words, as older windows
/// kept it, is that entry.
[[nodiscard]] PortSetting InitialPort(const PortSetting& remembered, const std::optional<std::string>& environment,
                                      const port::DeviceTable& devices);
[[nodiscard]] PortSetting InitialPort(const PortSetting& remembered, const std::optional<std::string>& environment);

/// The port that the window's pictures are taken on: the first own entry of
/// a device that stands in for a real port, its field empty, and the device
/// as its messages name it.
struct StandInPort {
  PortSetting Port;
  std::string Noun;
};
[[nodiscard]] StandInPort PictureBoard();

/// A picture that the window's Help shows for a device (a wiring, say): its
/// menu entry ('&' before its key), its dialog's title and the
/// picture's name among the window's resources.
struct HelpPicture {
  std::string MenuText;
  std::string Title;
  std::string Resource;
  bool operator==(const HelpPicture&) const = default;
};
/// Those of the devices of `devices`, in the table's order.
[[nodiscard]] std::vector<HelpPicture> HelpPictures(const port::DeviceTable& devices);
[[nodiscard]] std::vector<HelpPicture> HelpPictures();

/// What the window's controls hold when a run starts.
struct Choices {
  std::string Image;
  std::string Base;
  /// A port's value, or a device's own entry (`PortItem::Value`).
  std::string Port;
  /// The text of the own entry's field.
  std::string Setting;
  bool Slow = false;
  bool Sound = true;
  bool Watch = false;
  /// The fill field's text: the byte where the image gives none.
  std::string Fill;
  /// The -format= word to read the image as; empty: by its content.
  std::string Format = {};
};

/// The port of a run in the window: a port of the list by its value, or a
/// device's own entry with the text of its field.
struct PortRequest {
  std::string Value;
  bool OwnEntry = false;
  /// The text of the own entry's field.
  std::string Setting;
  bool operator==(const PortRequest&) const = default;
};

/// The runs that the window's buttons start.
enum class WindowRun { Program, Reset, LineTest };

/// A run as the window asks for it: the command line, holding the run with
/// the settings of the controls that it takes (no words, so none passed
/// over), and the port.
struct RunRequest {
  app::CommandLine Command;
  PortRequest Port;
};

/// The request for a run of `kind` with `choices`, or why there is none.
struct RequestOrReason {
  std::optional<RunRequest> Request;
  std::string Reason;
};
[[nodiscard]] RequestOrReason MakeRequest(WindowRun kind, const Choices& choices, const port::DeviceTable& devices);
[[nodiscard]] RequestOrReason MakeRequest(WindowRun kind, const Choices& choices);

/// What the image panel shows of an image file with a base.
struct ImagePreview {
  std::string Path;
  std::uint32_t Base = 0;
  std::uint8_t Fill = 0;
  /// The -format= word it was read as; empty: by its content.
  std::string Format;
  /// The lines of `-info`, then each warning as "warning: ...".
  std::vector<std::string> Figures;
  /// Why it cannot be programmed; empty when it can.
  std::string Refusal;
  /// The base that loads a refused image, where one does.
  std::optional<std::uint32_t> SuggestedBase;
  /// It as the base field takes it: "0xE000".
  std::string SuggestedBaseText;
  /// The board addresses that the image fills, as first-last pairs.
  std::vector<std::pair<unsigned, unsigned>> Filled;
};

/// Why Program cannot start now and what to do about it; both empty when it can.
struct ProgramBlock {
  std::string Reason;
  /// What to do; may be empty where the reason says it all.
  std::string Fix;
  [[nodiscard]] bool Blocked() const { return !Reason.empty(); }
  /// The reason and the fix as one line: "No image chosen: choose one ...".
  [[nodiscard]] std::string Text() const { return Fix.empty() ? Reason : Reason + ": " + Fix; }
};

/// A pass's progress: its dots, and during a slow pass the time left, from
/// the pace of the stores so far.
class PassProgress {
 public:
  void Start(bool slow, std::uint64_t now_ms);
  /// Dot `dot` of `dots`: the stores have reached board address `lowest`.
  void Dot(unsigned dot, unsigned dots, unsigned lowest, std::uint64_t now_ms);
  [[nodiscard]] unsigned Value() const { return value_; }
  [[nodiscard]] unsigned Maximum() const { return maximum_; }
  /// "12 of 33", "12 of 33, about 40 s left".
  [[nodiscard]] std::string Text() const;

 private:
  bool slow_ = false;
  std::uint64_t started_ms_ = 0;
  unsigned value_ = 0;
  unsigned maximum_ = app::kDotsPerPass;
  std::optional<std::uint64_t> seconds_left_;
};

/// What the window computes of a session, without the window: the request,
/// the image shown and whether Program may start, the progress, the line
/// test's heading and the message for the session's end. Called on the
/// window's thread alone.
class SessionModel {
 public:
  /// The base field's text changed.
  void SetBase(std::string_view text) { base_ = ReadBaseField(text); }
  [[nodiscard]] const BaseField& Base() const { return base_; }
  /// The fill field's text changed.
  void SetFill(std::string_view text) { fill_ = ReadFillField(text); }
  /// The -format= word the image is read as; empty: by its content.
  void SetFormat(std::string word) { format_ = std::move(word); }
  [[nodiscard]] const FillField& Fill() const { return fill_; }

  /// The image file chosen (empty for none) and what was read of it.
  void SetImage(std::string path);
  void Previewed(ImagePreview preview);
  /// The preview of the chosen image at the field's base, once it is read.
  [[nodiscard]] const ImagePreview* Preview() const;
  [[nodiscard]] ProgramBlock Program() const;

  /// A run of `kind` with `choices` begins: its request, or why it cannot.
  [[nodiscard]] RequestOrReason Begin(WindowRun kind, const Choices& choices);
  /// The kind of the last run begun; nothing before the first.
  [[nodiscard]] std::optional<WindowRun> Kind() const { return kind_; }

  void PassStarted(std::uint64_t now_ms) { progress_.Start(slow_, now_ms); }
  void DotStored(unsigned dot, unsigned dots, unsigned lowest, std::uint64_t now_ms) {
    progress_.Dot(dot, dots, lowest, now_ms);
  }
  [[nodiscard]] const PassProgress& Progress() const { return progress_; }
  void Halted(std::string reason) { halt_reason_ = std::move(reason); }
  void Diagnostic(std::string line) { errors_.push_back(std::move(line)); }
  void LineTestStepped(const app::LineTestStep& step) { last_step_ = step.Number; }
  /// The line test's last step, 0 before the first.
  [[nodiscard]] unsigned LineTestStep() const { return last_step_; }

  /// The session ended with `exit_code`: the message to show, empty when
  /// it ended well or by Stop.
  [[nodiscard]] std::string Ended(int exit_code);
  /// The heading of a line test that has ended with `exit_code`.
  [[nodiscard]] std::string LineTestEnd(int exit_code) const;

 private:
  BaseField base_ = ReadBaseField("");
  FillField fill_ = ReadFillField("");
  std::string format_;
  std::string image_;
  std::optional<ImagePreview> preview_;
  std::optional<WindowRun> kind_;
  bool slow_ = false;
  PassProgress progress_;
  std::string halt_reason_;
  std::vector<std::string> errors_;
  unsigned last_step_ = 0;
};

/// The image field's tip, naming the formats of a table (the program's own
/// unless told): "Raw bytes, Intel HEX, S-records or an ELF executable;
/// drop a file on the window".
[[nodiscard]] std::string ImageFieldTip(std::span<const image::FormatEntry> formats = image::FormatTable());

/// The file patterns of the image formats, for the window's file dialog,
/// from a table of formats (the program's own unless told): "*.hex", ...
[[nodiscard]] std::vector<std::string> ImagePatterns(
    std::span<const image::FormatEntry> formats = image::FormatTable());

/// A format that the window offers to read the image as: its -format= word,
/// and what it reads the image as ("read the image as Intel HEX").
struct FormatChoice {
  std::string Word;
  std::string Tip;
};
/// The formats that a word forces, of a table (the program's own unless
/// told), the fallback first.
[[nodiscard]] std::vector<FormatChoice> FormatChoices(
    std::span<const image::FormatEntry> formats = image::FormatTable());

/// What the command line's words give the window to start with: the same
/// words as emuload's, read by the same reading of the command line.
struct WindowStart {
  /// The image: the first word that is no option; nothing for none.
  std::optional<std::string> Image;
  /// The base as the base field keeps it ("0xE000"), where -base= was given.
  std::optional<std::string> Base;
  /// -fill= and -format= as given.
  std::optional<std::string> Fill;
  std::optional<std::string> Format;
  /// The port that -port= names, as the window chooses it.
  std::optional<PortSetting> Port;
  bool Slow = false;     ///< -slow
  bool NoSound = false;  ///< -nosound
  bool Watch = false;    ///< -watch
  /// Said on standard error and in the log: the words passed over, as the
  /// command line names them, and each run word with the button that does it.
  std::vector<std::string> Notes;
  /// Why the window does not start, in the command line's own words: a
  /// word that is refused, or a value that cannot be used. Empty when it starts.
  std::string Problem;
};

/// Reads the words of the window's command line that are not its own
/// options (`--screenshot`, `--base ADDR`, Qt's), as emuload reads its
/// command line: the image first wherever it stands, then the options.
[[nodiscard]] WindowStart ReadWindowWords(const std::vector<std::string>& words,
                                          const app::FileLookup& names_a_file = {});

/// The separator that the log shows before a run: "---- Program fw.hex ----".
[[nodiscard]] std::string RunSeparator(WindowRun kind, std::string_view image);
/// The separator that the log shows after each run of a watch, before what
/// the watch says next: "---- watching fw.hex ----".
[[nodiscard]] std::string WatchSeparator(std::string_view image);

}  // namespace emuload::assembly
