#pragma once

#include <any>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "link/port.h"
#include "platform/console.h"
#include "port/vcd_trace.h"

namespace emuload::port {

/// One port that this machine offers.
struct PortEntry {
  /// The EMULOAD_PORT (or -port=) value that selects it, exactly.
  std::string Value;
  /// The name of its device (`PortDevice::Name`): "ppdev", "io".
  std::string Device;
  /// What it is: "parallel port parport0 at 0x378 through ppdev".
  std::string Description;
  /// Whether this user may open it now.
  bool MayOpen = false;
  /// What makes it openable, where it is not (may be empty).
  std::string Fix;
  /// Whether it stands in for a real port (the simulated board), so that a
  /// list of nothing else has no real port.
  bool StandIn = false;
  /// Whether it is opened only where the user names it, never picked for
  /// the user (a serial port: its open resets an Arduino, and it may be a
  /// modem's).
  bool OnlyWhenNamed = false;

  bool operator==(const PortEntry&) const = default;
};

/// A device's lines in the usage text: its value forms, and what they
/// select, one line each as the text shows them.
struct DeviceUsage {
  std::string Forms;
  std::vector<std::string> Lines;
};

/// What the bash completion offers for a device's values after -port=.
struct DeviceCompletion {
  /// Words offered as they are: "io", "io:".
  std::vector<std::string> Words;
  /// Value beginnings after which a file name follows, left to readline:
  /// "sim:", "/".
  std::vector<std::string> FileAfter;
  /// A shell pattern of the machine's device nodes, offered as they are
  /// found when completing ("/dev/parport[0-9]*"); may be empty.
  std::string NodePattern;
};

/// A device's own entry in the window's port list, in place of the ports
/// that its `List` gives: the simulated board, with its memory file in a
/// field beside it.
struct WindowEntry {
  /// What the list shows for it: "Simulated board".
  std::string Words;
  /// What its setting field takes, as the empty field says it; empty for no field.
  std::string SettingHint;
};

/// A picture that the window's Help shows for a device: the USB adapter's wiring.
struct DevicePicture {
  /// The Help menu's entry, '&' before its key: "USB adapter &wiring".
  std::string MenuText;
  /// The title of the dialog that shows it.
  std::string Title;
  /// The picture's name among the window's resources: "ftdi-wiring.png".
  std::string Resource;
};

/// What opening a device is given.
struct OpenContext {
  /// Where waits for a port that another program holds are reported.
  platform::Console& Console;
  /// The image file of a programming run, which nothing may overwrite.
  const std::optional<GuardedFile>& Image;
};

/// A device open for a run: its port, and what it must keep when the run ends.
class OpenDevice {
 public:
  OpenDevice() = default;
  OpenDevice(const OpenDevice&) = delete;
  OpenDevice& operator=(const OpenDevice&) = delete;
  virtual ~OpenDevice() = default;

  [[nodiscard]] virtual link::Port& Port() = 0;
  /// Files that a trace must never overwrite, named as messages name them.
  [[nodiscard]] virtual std::vector<GuardedFile> KeptFiles() const { return {}; }
  /// Saves what the device keeps (the simulated board's memory) and reports
  /// on `console`; false when something could not be saved. `refused`: the
  /// run ended on a refusal (its image, a setting), so what it did not
  /// change is left as it was, and nothing is made for it.
  virtual bool Finish(platform::Console& console, bool refused) {
    (void)console;
    (void)refused;
    return true;
  }
};

/// A device that is its port and nothing more.
class PlainDevice final : public OpenDevice {
 public:
  explicit PlainDevice(std::unique_ptr<link::Port> port) : port_(std::move(port)) {}
  link::Port& Port() override { return *port_; }

 private:
  std::unique_ptr<link::Port> port_;
};

/// One kind of port device: how a port value names it and is read, how it
/// is opened, how the machine's ports of its kind are listed, and how the
/// usage text and the completion show it. `DeviceTable` holds one of each.
class PortDevice {
 public:
  PortDevice() = default;
  PortDevice(const PortDevice&) = delete;
  PortDevice& operator=(const PortDevice&) = delete;
  virtual ~PortDevice() = default;

  /// Its short name, which its port list entries carry: "io".
  [[nodiscard]] virtual std::string_view Name() const = 0;
  /// Whether the port value `text` (not empty) is one of this device's,
  /// right or wrong: "io:0xZZ" is direct I/O's, and wrong.
  [[nodiscard]] virtual bool Takes(std::string_view text) const = 0;
  /// Reads `text`, which `Takes`: the device's own settings, which `Open`
  /// gets back, or why the value is wrong.
  [[nodiscard]] virtual Result<std::any> Parse(std::string_view text) const = 0;
  /// The value forms that the message for a value of no device names:
  /// "io", "io:0xBASE".
  [[nodiscard]] virtual std::vector<std::string> Forms() const = 0;
  /// The device as its open failures name it: "parallel port".
  [[nodiscard]] virtual std::string_view Noun() const = 0;
  /// Whether it stands in for a real port (the simulated board).
  [[nodiscard]] virtual bool StandIn() const { return false; }
  /// Whether the port list of a machine without any real port names this
  /// device in its last line ("no parallel port ... found", by its `Noun`),
  /// and what makes one show there (may be empty). Nothing by default: the
  /// device is not named there.
  [[nodiscard]] virtual std::optional<std::string> WhenNoneFound() const { return std::nullopt; }
  /// Whether it is opened with a setuid start's borrowed rights, before
  /// they are dropped; every other device is opened after.
  [[nodiscard]] virtual bool NeedsBorrowedRights() const { return false; }
  /// Opens the port that `settings` (from `Parse`) name; `value` is the
  /// port as messages name it. A failure's reason is the user's whole line.
  [[nodiscard]] virtual Result<std::unique_ptr<OpenDevice>> Open(const std::string& value, const std::any& settings,
                                                                 const OpenContext& context) const = 0;
  /// The ports of this kind that the machine offers now, opening and
  /// claiming none.
  [[nodiscard]] virtual std::vector<PortEntry> List() const = 0;
  [[nodiscard]] virtual DeviceUsage Usage() const = 0;
  [[nodiscard]] virtual DeviceCompletion Completion() const = 0;
  /// How the window offers it: by the ports that `List` gives, each as
  /// -ports shows it (nothing, the default), or by an entry of its own.
  [[nodiscard]] virtual std::optional<WindowEntry> OwnWindowEntry() const { return std::nullopt; }
  /// The settings of its own window entry with `setting` in the entry's
  /// field, as `Parse` makes them.
  [[nodiscard]] virtual std::any EntrySettings(const std::string& setting) const {
    (void)setting;
    return {};
  }
  /// The text of its own entry's field for `settings` that `Parse` made:
  /// what a window started with such a port value shows there.
  [[nodiscard]] virtual std::string EntrySetting(const std::any& settings) const {
    (void)settings;
    return {};
  }
  /// The picture that the window's Help shows for it, where it has one.
  [[nodiscard]] virtual std::optional<DevicePicture> Picture() const { return std::nullopt; }
};

/// The failure of a real port that could not be opened: "cannot open", the
/// device's noun and `reason` (which starts with the port's name), and the
/// simulated board as the advice.
[[nodiscard]] Failure RealPortFailure(std::string_view noun, const Failure& reason);

/// The device's settings as its `Parse` made them.
template <typename T>
[[nodiscard]] const T& SettingsOf(const std::any& settings) {
  return std::any_cast<const T&>(settings);
}

}  // namespace emuload::port
