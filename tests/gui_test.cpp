// The window on Qt's offscreen platform: a pass, the line test and an error,
// each through the buttons a person would press.
#include "gui_test.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest/QtTest>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>

#include "app/run_events.h"
#include "assembly/usage_text.h"
#include "base/version.h"
#include "expected_output.h"
#include "fake_gpio.h"
#include "gui/buttons_row.h"
#include "gui/help_texts.h"
#include "gui/image_panel.h"
#include "gui/image_row.h"
#include "gui/line_test_view.h"
#include "gui/log_pane.h"
#include "gui/main_window.h"
#include "gui/options_row.h"
#include "gui/port_row.h"
#include "made_up_format.h"
#include "port/device_table.h"
#include "port/gpio_device.h"
#include "reference_crc32.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

using Lamps = gui::LineTestView::RowLamps;

/// A part of the window (a row, the image panel, the line test's lamps,
/// the log), found in it as a person finds it on the screen.
template <typename Row>
Row& Part(const gui::MainWindow& window) {
  Row* row = window.findChild<Row*>();
  if (row == nullptr) {
    qFatal("the window has no %s", Row::staticMetaObject.className());
  }
  return *row;
}

/// The error message that the window shows, as a person reads it; empty
/// while it shows none.
QString ShownError(const gui::MainWindow& window) {
  const auto* message = window.findChild<QMessageBox*>();
  return message != nullptr && message->isVisible() ? message->text() : QString();
}

/// The bar that follows the pass or the line test.
QProgressBar* ProgressOf(const gui::MainWindow& window) {
  auto* bar = window.findChild<QProgressBar*>(QStringLiteral("progress"));
  if (bar == nullptr) {
    qFatal("the window has no progress bar");
  }
  return bar;
}

/// A window with settings of its own and the simulated board.
struct Window {
  explicit Window(const TempDir& dir)
      : Settings(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat), Main(Settings) {
    Main.ChoosePort({"sim", dir.Path("board.bin")});
    Part<gui::OptionsRow>(Main).SoundBox()->setChecked(false);
    Part<gui::OptionsRow>(Main).WatchBox()->setChecked(false);
    Main.show();
  }
  QSettings Settings;
  gui::MainWindow Main;
};

/// Waits until the window has read the chosen image for its panel.
bool ImageRead(const gui::MainWindow& window) {
  return QTest::qWaitFor([&window] { return !Part<gui::ImagePanel>(window).Pending(); }, 10000);
}

/// Chooses `path` and presses Program once the window has read it, then
/// waits for the run's end.
bool ProgramOnceRead(gui::MainWindow& window, const std::string& path) {
  window.SetImage(QString::fromStdString(path));
  if (!QTest::qWaitFor([&window] { return Part<gui::ButtonsRow>(window).ProgramButton()->isEnabled(); }, 10000)) {
    return false;
  }
  QTest::mouseClick(Part<gui::ButtonsRow>(window).ProgramButton(), Qt::LeftButton);
  return QTest::qWaitFor([&window] { return !window.Busy(); }, 20000);
}

}  // namespace

void GuiTest::initTestCase() { assembly::WindowSession::InstallWakeSignal(); }

void GuiTest::ProgramsAnImageOnTheSimulatedBoard() {
  const TempDir dir;
  std::vector<char> image(8192);
  std::mt19937 random(31);
  for (char& byte : image) {
    byte = static_cast<char>(random());
  }
  const std::string path = dir.Path("fw.bin");
  std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
  Window window(dir);
  window.Main.SetImage(QString::fromStdString(path));
  QTRY_VERIFY_WITH_TIMEOUT(Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled(), 10000);
  QTest::mouseClick(Part<gui::ButtonsRow>(window.Main).ProgramButton(), Qt::LeftButton);
  QVERIFY(window.Main.Busy());
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 20000);
  QCOMPARE(window.Main.LastExitCode(), 0);
  QCOMPARE(ProgressOf(window.Main)->value(), ProgressOf(window.Main)->maximum());
  QCOMPARE(WholeFile<std::vector<char>>(dir.Path("board.bin")), image);
  // The log is the command line's output, byte for byte.
  QCOMPARE(Part<gui::LogPane>(window.Main).Bytes().toStdString(), ProgrammingRunOutput(path, 8192));
  QVERIFY(ShownError(window.Main).isEmpty());
  QCOMPARE(window.Settings.value("recentFiles").toStringList().value(0), QString::fromStdString(path));
}

void GuiTest::StepsThroughTheLineTestWithNext() {
  const TempDir dir;
  Window window(dir);
  QTest::mouseClick(Part<gui::ButtonsRow>(window.Main).LineTestButton(), Qt::LeftButton);
  for (int step = 0; step < 24; ++step) {
    QTRY_VERIFY_WITH_TIMEOUT(Part<gui::ButtonsRow>(window.Main).NextButton()->isEnabled(), 10000);
    // The bar shows the step, not a pass's dots.
    QCOMPARE(ProgressOf(window.Main)->value(), step + 1);
    QCOMPARE(ProgressOf(window.Main)->maximum(), 24);
    QCOMPARE(ProgressOf(window.Main)->text(), QStringLiteral("step %1 of 24").arg(step + 1));
    const gui::LineTestView& view = Part<gui::LineTestView>(window.Main);
    using Row = gui::LineTestView::Row;
    if (step == 2) {
      // A2: the address latch holds bit 2 alone, the state latch its rest
      // (0x60), and the line under test is marked.
      QCOMPARE(view.StepText(), QStringLiteral("step 3 of 24: address line A2"));
      QCOMPARE(view.Lamps(Row::Address), (Lamps{false, false, true, false, false, false, false, false}));
      QCOMPARE(view.Lamps(Row::State), (Lamps{false, false, false, false, false, true, true, false}));
      QCOMPARE(view.Marked(), (std::optional<std::pair<Row, std::size_t>>({Row::Address, 2})));
      // The connector shows the last latch loaded, the state byte, in programming mode.
      const std::array<bool, 12> connector = view.ConnectorLamps();
      QVERIFY(connector[5] && connector[6] && !connector[2] && connector[8]);
    }
    if (step == 16) {
      QCOMPARE(view.StepText(), QStringLiteral("step 17 of 24: data line D0"));
      QCOMPARE(view.Lamps(Row::Data), (Lamps{true, false, false, false, false, false, false, false}));
      QCOMPARE(view.Marked(), (std::optional<std::pair<Row, std::size_t>>({Row::Data, 0})));
    }
    if (step == 23) {
      QCOMPARE(view.StepText(), QStringLiteral("step 24 of 24: data line D7"));
      QCOMPARE(view.Lamps(Row::Data), (Lamps{false, false, false, false, false, false, false, true}));
    }
    // Space is a key as Next is; odd steps take the button.
    if (step % 2 == 0) {
      QTest::keyClick(&window.Main, Qt::Key_Space);
    } else {
      QTest::mouseClick(Part<gui::ButtonsRow>(window.Main).NextButton(), Qt::LeftButton);
    }
  }
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 10000);
  QCOMPARE(window.Main.LastExitCode(), 0);
  QCOMPARE(Part<gui::LogPane>(window.Main).Bytes().toStdString(), kLineTestOutput);
  // At its end the heading says so, and nothing stays lit or framed.
  QCOMPARE(Part<gui::LineTestView>(window.Main).StepText(), QStringLiteral("line test done: all 24 lines stepped"));
  QVERIFY(!Part<gui::LineTestView>(window.Main).Marked());
  for (const auto row :
       {gui::LineTestView::Row::Address, gui::LineTestView::Row::State, gui::LineTestView::Row::Data}) {
    QCOMPARE(Part<gui::LineTestView>(window.Main).Lamps(row), Lamps{});
  }
}

void GuiTest::StopEndsTheLineTestAsABreak() {
  const TempDir dir;
  Window window(dir);
  QTest::mouseClick(Part<gui::ButtonsRow>(window.Main).LineTestButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(Part<gui::ButtonsRow>(window.Main).NextButton()->isEnabled(), 10000);
  QTest::mouseClick(Part<gui::ButtonsRow>(window.Main).StopButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 10000);
  QCOMPARE(window.Main.LastExitCode(), 255);
  QVERIFY(Part<gui::LogPane>(window.Main).Bytes().endsWith("^C\r\n"));
  QCOMPARE(Part<gui::LineTestView>(window.Main).StepText(), QStringLiteral("line test stopped at step 1 of 24"));
  QVERIFY(!Part<gui::LineTestView>(window.Main).Marked());
}

void GuiTest::AMissingFileShowsTheReasonOfTheCommandLine() {
  const TempDir dir;
  Window window(dir);
  // The file is there when it is chosen and gone when the run opens it.
  const std::string path = dir.Path("missing.bin");
  std::ofstream(path) << "x";
  window.Main.SetImage(QString::fromStdString(path));
  QTRY_VERIFY_WITH_TIMEOUT(Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled(), 10000);
  std::filesystem::remove(path);
  Part<gui::ButtonsRow>(window.Main).ProgramButton()->click();
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 10000);
  QCOMPARE(window.Main.LastExitCode(), 2);
  QVERIFY2(ShownError(window.Main).endsWith("can't open file"), qPrintable(ShownError(window.Main)));
  QVERIFY(Part<gui::LogPane>(window.Main).Bytes().endsWith("can't open file\r\nset read mode\r\nprogram halted\a\r\n"));
}

void GuiTest::TheWindowFollowsTheEventsWhateverTheConsoleText() {
  const TempDir dir;
  Window window(dir);
  // Nothing lit before a run.
  const gui::LineTestView& view = Part<gui::LineTestView>(window.Main);
  for (const auto row :
       {gui::LineTestView::Row::Address, gui::LineTestView::Row::State, gui::LineTestView::Row::Data}) {
    QCOMPARE(view.Lamps(row), Lamps{});
  }
  QCOMPARE(view.ConnectorLamps(), (std::array<bool, 12>{}));
  QVERIFY(!view.Marked());
  // Console text in other words than the program's: progress, the step and
  // the halt come from the events alone.
  window.Main.Output("8K programming..........done\r\n", false);
  window.Main.PassStarted();
  window.Main.Output("Programmierung läuft\r\n", false);
  QCOMPARE(ProgressOf(window.Main)->value(), 0);
  for (unsigned dot = 1; dot <= app::kDotsPerPass; ++dot) {
    window.Main.DotStored(dot, app::kDotsPerPass, 255 * (app::kDotsPerPass - dot));
    window.Main.Output("*", false);
  }
  QCOMPARE(ProgressOf(window.Main)->value(), 33);
  QCOMPARE(ProgressOf(window.Main)->maximum(), 33);

  app::LineTestStep step;
  step.Number = 3;
  step.AddressLine = true;
  step.Line = 2;
  step.DataLines = 0x60;
  step.ControlRegister = 0x04;
  window.Main.LineTestStepped(step);
  QCOMPARE(view.StepText(), QStringLiteral("step 3 of 24: address line A2"));
  const std::array<bool, 12> lamps = view.ConnectorLamps();
  QVERIFY(lamps[5] && lamps[6] && !lamps[0] && !lamps[7]);
  QVERIFY2(lamps[8], "programming mode");
  QVERIFY(Part<gui::ButtonsRow>(window.Main).NextButton()->isEnabled());

  window.Main.SetImage(QStringLiteral("fw.hex"));
  window.Main.Halted(QStringLiteral("Zeile 3 kaputt"));
  window.Main.Output("set read mode\r\nprogram halted\a\r\n", false);
  window.Main.SessionEnded(2);
  QCOMPARE(ShownError(window.Main), QStringLiteral("fw.hex: Zeile 3 kaputt"));
}

namespace {

/// `value` as `digits` upper-case hexadecimal digits.
QString Hex(std::uint32_t value, int digits) {
  return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

/// Two records of four bytes at 0x0010 and 0x1FF0 (at `base` and above), and the end.
std::string TwoRanges(unsigned base) {
  const auto record = [](unsigned address, const char* data_hex, unsigned sum_of_data) {
    char line[64];
    const unsigned sum = 4 + (address >> 8) + (address & 0xFF) + sum_of_data;
    std::snprintf(line, sizeof line, ":04%04X00%s%02X\n", address & 0xFFFF, data_hex, (0x100 - (sum & 0xFF)) & 0xFF);
    return std::string(line);
  };
  return record(base + 0x0010, "01020304", 10) + record(base + 0x1FF0, "A0A1A2A3", 0xA0 + 0xA1 + 0xA2 + 0xA3) +
         ":00000001FF\n";
}

}  // namespace

void GuiTest::TheImagePanelGivesTheFiguresOfInfoAndMapsTheRanges() {
  const TempDir dir;
  const std::string path = dir.Path("two.hex");
  std::ofstream(path) << TwoRanges(0);
  Window window(dir);
  window.Main.SetImage(QString::fromStdString(path));
  QVERIFY(ImageRead(window.Main));
  std::vector<std::uint8_t> memory(8192, 0);
  for (unsigned i = 0; i < 4; ++i) {
    memory[0x10 + i] = static_cast<std::uint8_t>(1 + i);
    memory[0x1FF0 + i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  unsigned sum = 0;
  for (const std::uint8_t byte : memory) {
    sum += byte;
  }
  const QStringList expected = {QStringLiteral("format: Intel HEX"),
                                QStringLiteral("base: 0x0000"),
                                QStringLiteral("ranges: 0x0010-0x0013 0x1FF0-0x1FF3"),
                                QStringLiteral("bytes: 8"),
                                QStringLiteral("crc32: ") + Hex(ReferenceCrc32(memory), 8),
                                QStringLiteral("sum16: ") + Hex(sum & 0xFFFFU, 4)};
  QCOMPARE(Part<gui::ImagePanel>(window.Main).Figures(), expected);
  // Two cells of the map hold the image's bytes, and no others.
  gui::ImagePanel::Cells filled;
  filled.set(0x10 / gui::ImagePanel::kBytesPerCell);
  filled.set(0x1FF0 / gui::ImagePanel::kBytesPerCell);
  QCOMPARE(Part<gui::ImagePanel>(window.Main).Filled(), filled);
  QVERIFY(Part<gui::ImagePanel>(window.Main).Stored().none());
  // During the pass the cells fill from the top down as the dots come.
  window.Main.DotStored(1, 33, 8160);
  QVERIFY(Part<gui::ImagePanel>(window.Main).Stored().test(gui::ImagePanel::kCells - 1));
  QVERIFY(!Part<gui::ImagePanel>(window.Main).Stored().test(0));
  window.Main.DotStored(33, 33, 0);
  QVERIFY(Part<gui::ImagePanel>(window.Main).Stored().all());
}

void GuiTest::ARefusedHighRomOffersTheBaseThatLoadsItAndTakesIt() {
  const TempDir dir;
  const std::string path = dir.Path("rom.hex");
  std::ofstream(path) << TwoRanges(0xE000);
  Window window(dir);
  window.Main.SetImage(QString::fromStdString(path));
  QVERIFY(ImageRead(window.Main));
  QVERIFY2(Part<gui::ImagePanel>(window.Main).Refusal().contains(QStringLiteral("-base=0xE000")),
           qPrintable(Part<gui::ImagePanel>(window.Main).Refusal()));
  QCOMPARE(Part<gui::ImagePanel>(window.Main).SuggestedBase(), std::optional<std::uint32_t>(0xE000));
  QVERIFY(Part<gui::ImagePanel>(window.Main).Figures().isEmpty());
  QTest::mouseClick(Part<gui::ImagePanel>(window.Main).TakeBaseButton(), Qt::LeftButton);
  QCOMPARE(Part<gui::ImageRow>(window.Main).BaseField()->text(), QStringLiteral("0xE000"));
  QVERIFY(ImageRead(window.Main));
  QVERIFY(Part<gui::ImagePanel>(window.Main).Refusal().isEmpty());
  QCOMPARE(Part<gui::ImagePanel>(window.Main).Figures().value(2),
           QStringLiteral("ranges: 0xE010-0xE013 0xFFF0-0xFFF3"));
  // Programmed with it, and the base is remembered with the image.
  QVERIFY(Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled());
  QTest::mouseClick(Part<gui::ButtonsRow>(window.Main).ProgramButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 20000);
  QCOMPARE(window.Main.LastExitCode(), 0);
  const auto board = WholeFile<std::vector<char>>(dir.Path("board.bin"));
  QCOMPARE(board.at(0x10), char{1});
  QCOMPARE(static_cast<unsigned char>(board.at(0x1FF3)), 0xA3U);
  window.Main.SetImage(QStringLiteral("other.bin"));
  QCOMPARE(Part<gui::ImageRow>(window.Main).BaseField()->text(), QString());
  window.Main.SetImage(QString::fromStdString(path));
  QCOMPARE(Part<gui::ImageRow>(window.Main).BaseField()->text(), QStringLiteral("0xE000"));
}

namespace {

/// A machine whose ports a test changes, with the devices' own entries
/// (the simulated board's) after them.
struct FakeMachine {
  std::vector<assembly::PortItem> Entries;
  assembly::PortFinder Finder() {
    return {[this] {
      std::vector<assembly::PortItem> items = Entries;
      for (assembly::PortItem& own : assembly::OwnEntries()) {
        items.push_back(std::move(own));
      }
      return items;
    }};
  }
};

/// The simulated board's entry in the port box, by its value.
const QString kSimulatedBoard = QStringLiteral("sim");

const assembly::PortItem kParport{"/dev/parport0", "parallel port parport0", true, ""};
const assembly::PortItem kAdapter{"ftdi:s:0x0403:0x6014:AB12", "USB adapter FT232H", false,
                                  "add yourself to the plugdev group"};

QStringList Listed(const gui::PortBox& box) {
  QStringList values;
  for (int i = 0; i < box.count(); ++i) {
    values.append(box.itemData(i).toString());
  }
  return values;
}

}  // namespace

void GuiTest::ThePortsComeFromTheCoresListAndAreLookedForAgain() {
  const TempDir dir;
  FakeMachine machine;
  machine.Entries = {kParport};
  QSettings settings(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat);
  gui::MainWindow window(settings, machine.Finder());
  gui::PortBox& box = *Part<gui::PortRow>(window).Ports();
  QCOMPARE(Listed(box), (QStringList{QStringLiteral("/dev/parport0"), kSimulatedBoard}));
  QVERIFY(box.itemText(0).contains(QStringLiteral("parallel port parport0")));
  QCOMPARE(box.itemText(1), QStringLiteral("Simulated board"));
  box.Choose(QStringLiteral("/dev/parport0"));
  // An adapter plugged in: the USB rescan sees it, the choice stays.
  machine.Entries.insert(machine.Entries.begin() + 1, kAdapter);
  box.Rescan();
  QCOMPARE(Listed(box),
           (QStringList{QStringLiteral("/dev/parport0"), QString::fromStdString(kAdapter.Value), kSimulatedBoard}));
  QCOMPARE(box.ChosenValue(), QStringLiteral("/dev/parport0"));
  // What it is and whether it may be opened, with the fix.
  QVERIFY(box.itemText(1).contains(QStringLiteral("(no access now)")));
  QVERIFY(box.itemData(1, Qt::ToolTipRole).toString().contains(QStringLiteral("plugdev")));
  // The parallel port's driver unloaded: Refresh shows it gone, kept as the absent choice.
  machine.Entries.erase(machine.Entries.begin());
  QTest::mouseClick(Part<gui::PortRow>(window).RefreshButton(), Qt::LeftButton);
  QCOMPARE(box.ChosenValue(), QStringLiteral("/dev/parport0"));
  QVERIFY(!box.Unusable().isEmpty());
  // And back again.
  machine.Entries.insert(machine.Entries.begin(), kParport);
  box.Refresh();
  QVERIFY(box.Unusable().isEmpty());
  QCOMPARE(Listed(box).count(QStringLiteral("/dev/parport0")), 1);
}

void GuiTest::TheGpioChipsOfTheMachineAreInThePortBox() {
  const TempDir dir;
  FakeGpio gpio = HeaderAndClosedChip();
  const port::DeviceTable table = SimAndGpio(gpio);
  QSettings settings(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat);
  gui::MainWindow window(settings, assembly::PortFinder::Of(table));
  gui::PortBox& box = *Part<gui::PortRow>(window).Ports();
  QCOMPARE(Listed(box), (QStringList{QStringLiteral("gpio:pinctrl-bcm2711"), QStringLiteral("gpio:/dev/gpiochip1"),
                                     kSimulatedBoard}));
  QCOMPARE(box.itemText(0), QStringLiteral("gpio:pinctrl-bcm2711: GPIO chip gpiochip0 \"pinctrl-bcm2711\", 58 lines "
                                           "(the Raspberry Pi's header), default lines free"));
  QCOMPARE(box.itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("may be opened now"));
  QCOMPARE(box.itemText(1), QStringLiteral("gpio:/dev/gpiochip1: GPIO chip gpiochip1 (no access now)"));
  QVERIFY(box.itemData(1, Qt::ToolTipRole).toString().contains(QStringLiteral("60-emuload-gpio.rules")));
  // A chip that comes later is in the box after the rescan; the choice stays.
  box.Choose(QStringLiteral("gpio:pinctrl-bcm2711"));
  gpio.Chips.push_back(PiChip("/dev/gpiochip2", "gpio-sim.0-node0", 32));
  box.Rescan();
  QCOMPARE(Listed(box).value(2), QStringLiteral("gpio:gpio-sim.0-node0"));
  QCOMPARE(box.ChosenValue(), QStringLiteral("gpio:pinctrl-bcm2711"));
  QVERIFY(box.Unusable().isEmpty());
}

void GuiTest::AnArduinosSerialPortIsListedButNeverPickedByTheWindow() {
  const TempDir dir;
  FakeMachine machine;
  assembly::PortItem arduino{"serial:/dev/ttyACM0", "serial port ttyACM0, USB 2341:0043 (Arduino Uno)", true, ""};
  arduino.OnlyWhenNamed = true;
  machine.Entries = {arduino};
  QSettings settings(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat);
  gui::MainWindow window(settings, machine.Finder());
  gui::PortBox& box = *Part<gui::PortRow>(window).Ports();
  QCOMPARE(Listed(box), (QStringList{QStringLiteral("serial:/dev/ttyACM0"), kSimulatedBoard}));
  // Opening it would reset the Arduino: the window picks the next entry.
  QCOMPARE(box.ChosenValue(), kSimulatedBoard);
  box.Refresh();
  QCOMPARE(box.ChosenValue(), kSimulatedBoard);
  // The user may name it.
  box.Choose(QStringLiteral("serial:/dev/ttyACM0"));
  box.Refresh();
  QCOMPARE(box.ChosenValue(), QStringLiteral("serial:/dev/ttyACM0"));
}

void GuiTest::ARememberedPortThatIsAbsentIsKeptAndARunOnItRefused() {
  const TempDir dir;
  FakeMachine machine;
  QSettings settings(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat);
  settings.setValue(QStringLiteral("port"), QString::fromStdString(kAdapter.Value));
  gui::MainWindow window(settings, machine.Finder());
  QCOMPARE(Part<gui::PortRow>(window).Ports()->ChosenValue(), QString::fromStdString(kAdapter.Value));
  QTest::mouseClick(Part<gui::ButtonsRow>(window).ResetButton(), Qt::LeftButton);
  QVERIFY(!window.Busy());
  QVERIFY2(ShownError(window).contains(QStringLiteral("is not present")), qPrintable(ShownError(window)));
  window.close();
  QCOMPARE(settings.value(QStringLiteral("port")).toString(), QString::fromStdString(kAdapter.Value));
}

void GuiTest::HelpShowsTheUsageTheWiringAndTheVersion() {
  const TempDir dir;
  Window window(dir);
  const QList<QMenu*> menus = window.Main.menuBar()->findChildren<QMenu*>();
  QCOMPARE(menus.size(), 1);
  QStringList actions;
  for (const QAction* action : menus.first()->actions()) {
    actions.append(action->text());
  }
  // The devices' pictures between the usage and About (the USB adapter's
  // wiring among them, SessionModel.TheHelpPicturesAreTheDevices holds them).
  QStringList expected{QStringLiteral("&Using emuload")};
  for (const assembly::HelpPicture& picture : assembly::HelpPictures()) {
    expected.append(QString::fromStdString(picture.MenuText));
  }
  expected.append(QStringLiteral("&About emuload"));
  QCOMPARE(actions, expected);
  QVERIFY(actions.contains(QStringLiteral("USB adapter &wiring")));
  QVERIFY(gui::AboutText().contains(QString::fromLatin1(kVersion)));
  QVERIFY(gui::AboutText().contains(QStringLiteral("MIT license")));
  // The kinds of port, as SessionModel.ThePortKindsAreTheRealDevicesNounsEachOnce holds them.
  QVERIFY(gui::AboutText().contains(QStringLiteral("(%1)").arg(QString::fromStdString(assembly::PortKinds()))));
  QVERIFY(gui::HelpText().startsWith(QString::fromStdString(assembly::UsageText())));
  QVERIFY(gui::HelpText().contains(QStringLiteral("man emuload")));
  for (const assembly::HelpPicture& shown : assembly::HelpPictures()) {
    const QPixmap picture = gui::PictureOf(shown);
    QVERIFY2(!picture.isNull(), shown.Resource.c_str());
    QVERIFY(picture.width() >= 600);
  }
}

void GuiTest::TheLogKeepsLinesApartShowsUtf8NamesAndStaysBounded() {
  const TempDir dir;
  Window window(dir);
  // A diagnostic, then the next run's banner: two lines, not one.
  window.Main.Output("set prg. mode", false);
  window.Main.Output("cannot open parallel port /dev/parport0: No such file or directory", true);
  window.Main.Output(QByteArray::fromStdString(kBannerLine), false);
  const QStringList lines = Part<gui::LogPane>(window.Main).Text().split(QLatin1Char('\n'));
  QVERIFY2(lines.contains(QStringLiteral("cannot open parallel port /dev/parport0: No such file or directory")),
           qPrintable(Part<gui::LogPane>(window.Main).Text()));
  QVERIFY(lines.contains(QString::fromStdString(kBannerLine).trimmed()));
  // A file name in UTF-8 as the system spells it.
  window.Main.Output("open binary file 'z\xC3\xA4hler.bin'\r\n", false);
  QVERIFY(Part<gui::LogPane>(window.Main).Text().contains(QStringLiteral("open binary file 'z\u00E4hler.bin'")));
  // An endless loop of output keeps only the recent lines.
  for (int i = 0; i < Part<gui::LogPane>(window.Main).LinesKept() + 100; ++i) {
    window.Main.Output("8K programming.................................done\r\n", false);
  }
  QVERIFY(Part<gui::LogPane>(window.Main).Text().count(QLatin1Char('\n')) <=
          Part<gui::LogPane>(window.Main).LinesKept());
  QVERIFY(Part<gui::LogPane>(window.Main).Bytes().size() <= (1 << 20));
}

void GuiTest::AnImageNamedLikeAWordIsAFileAndTheOptionsWaitDuringARun() {
  const TempDir dir;
  Window window(dir);
  // A file named "-test" in the folder the window runs in, gone by the time
  // the run opens it.
  const QString folder = QDir::currentPath();
  QVERIFY(QDir::setCurrent(QString::fromStdString(dir.Path(""))));
  std::ofstream("-test") << "x";
  window.Main.SetImage(QStringLiteral("-test"));
  QTRY_VERIFY_WITH_TIMEOUT(Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled(), 10000);
  std::filesystem::remove("-test");
  Part<gui::ButtonsRow>(window.Main).ProgramButton()->click();
  // While it runs, the choices cannot be changed to no effect.
  QVERIFY(!Part<gui::OptionsRow>(window.Main).SoundBox()->isEnabled());
  QVERIFY(!Part<gui::OptionsRow>(window.Main).WatchBox()->isEnabled());
  QVERIFY(!Part<gui::ImageRow>(window.Main).BaseField()->isEnabled());
  QVERIFY(!Part<gui::OptionsRow>(window.Main).FillField()->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 10000);
  // The program looked for a file named -test and did not start the line test.
  QCOMPARE(window.Main.LastExitCode(), 2);
  QVERIFY(Part<gui::LogPane>(window.Main).Bytes().contains("open binary file '-test'"));
  QVERIFY(!Part<gui::LogPane>(window.Main).Bytes().contains("set address"));
  QVERIFY(Part<gui::OptionsRow>(window.Main).SoundBox()->isEnabled());
  QVERIFY(Part<gui::OptionsRow>(window.Main).FillField()->isEnabled());
  QVERIFY(QDir::setCurrent(folder));
}

namespace {

/// `bytes` bytes of a raw image whose byte at offset k tells k apart from its neighbours.
std::vector<char> Counting(std::size_t bytes) {
  std::vector<char> image(bytes);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<char>(i * 7 + i / 256);
  }
  return image;
}

void WriteFile(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

void GuiTest::TheBaseFieldReadsItsDigitsAsMinusBaseDoes() {
  const TempDir dir;
  const std::string path = dir.Path("fw.bin");
  const std::vector<char> image = Counting(16384);
  WriteFile(path, image);
  Window window(dir);
  window.Main.SetImage(QString::fromStdString(path));
  // "1000" is decimal, as -base=1000 is: file offset 1000 lands at board address 0.
  window.Main.SetBase(QStringLiteral("1000"));
  QCOMPARE(Part<gui::ImageRow>(window.Main).BaseShown()->text(),
           QStringLiteral("board address 0 is image address 0x03E8"));
  QVERIFY(ProgramOnceRead(window.Main, path));
  QCOMPARE(window.Main.LastExitCode(), 0);
  const auto board = WholeFile<std::vector<char>>(dir.Path("board.bin"));
  QCOMPARE(board.size(), std::size_t{8192});
  QVERIFY(std::equal(board.begin(), board.end(), image.begin() + 1000));
  QCOMPARE(Part<gui::ImagePanel>(window.Main).Figures().value(1), QStringLiteral("base: 0x03E8"));
  // Remembered as it was understood.
  QCOMPARE(window.Settings.value("imageBases").toMap().value(QString::fromStdString(path)).toString(),
           QStringLiteral("0x03E8"));
  // "zz" is no base at all, not base 0: Program waits for a base.
  window.Main.SetBase(QStringLiteral("zz"));
  QVERIFY2(Part<gui::ImageRow>(window.Main).BaseShown()->text().startsWith(QStringLiteral("not an address")),
           qPrintable(Part<gui::ImageRow>(window.Main).BaseShown()->text()));
  QVERIFY(!Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled());
  QVERIFY2(Part<gui::ButtonsRow>(window.Main).ProgramReason()->text().contains(QStringLiteral("base")),
           qPrintable(Part<gui::ButtonsRow>(window.Main).ProgramReason()->text()));
  QVERIFY(Part<gui::ButtonsRow>(window.Main).ResetButton()->isEnabled());
}

void GuiTest::ABaseRememberedByTheOldRuleIsReadOnceAndKeptWith0x() {
  const TempDir dir;
  const std::string path = dir.Path("rom.hex");
  std::ofstream(path) << TwoRanges(0xE000);
  {
    // An older window kept its bases as hexadecimal digits without 0x.
    QSettings old(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat);
    old.setValue("recentFiles", QStringList{QString::fromStdString(path)});
    old.setValue("imageBases", QVariantMap{{QString::fromStdString(path), QStringLiteral("E000")}});
  }
  Window window(dir);
  QCOMPARE(window.Settings.value("imageBases").toMap().value(QString::fromStdString(path)).toString(),
           QStringLiteral("0xE000"));
  window.Main.SetImage(QStringLiteral("other.bin"));
  window.Main.SetImage(QString::fromStdString(path));
  QCOMPARE(Part<gui::ImageRow>(window.Main).BaseField()->text(), QStringLiteral("0xE000"));
  QVERIFY(ImageRead(window.Main));
  QVERIFY2(Part<gui::ImagePanel>(window.Main).Refusal().isEmpty(),
           qPrintable(Part<gui::ImagePanel>(window.Main).Refusal()));
  // A second window finds today's text and leaves it.
  QSettings again(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat);
  gui::MainWindow second(again);
  QCOMPARE(again.value("imageBases").toMap().value(QString::fromStdString(path)).toString(), QStringLiteral("0xE000"));
}

void GuiTest::AHugeRawFileShowsTheBytesThatItsRunPrograms() {
  const TempDir dir;
  // 100 MB, sparse, with 8 KB of data at 80 MB.
  const std::string path = dir.Path("huge.bin");
  constexpr std::uint32_t kBase = 80U << 20;
  const std::vector<char> window_bytes = Counting(8192);
  {
    std::ofstream file(path, std::ios::binary);
    file.seekp(kBase);
    file.write(window_bytes.data(), static_cast<std::streamsize>(window_bytes.size()));
    file.seekp((100U << 20) - 1);
    file.put('\0');
  }
  Window window(dir);
  window.Main.SetImage(QString::fromStdString(path));
  window.Main.SetBase(QStringLiteral("0x5000000"));
  QVERIFY(ImageRead(window.Main));
  const QStringList figures = Part<gui::ImagePanel>(window.Main).Figures();
  QVERIFY2(Part<gui::ImagePanel>(window.Main).Refusal().isEmpty(),
           qPrintable(Part<gui::ImagePanel>(window.Main).Refusal()));
  QCOMPARE(figures.value(2), QStringLiteral("ranges: 0x5000000-0x5001FFF"));
  QCOMPARE(figures.value(3), QStringLiteral("bytes: 8192"));
  QVERIFY2(!figures.join(QLatin1Char('\n')).contains(QStringLiteral("nothing of it")),
           qPrintable(figures.join(QLatin1Char('\n'))));
  QVERIFY(Part<gui::ImagePanel>(window.Main).Filled().all());
  QVERIFY(ProgramOnceRead(window.Main, path));
  QCOMPARE(window.Main.LastExitCode(), 0);
  QCOMPARE(WholeFile<std::vector<char>>(dir.Path("board.bin")), window_bytes);
  std::vector<std::uint8_t> memory(window_bytes.begin(), window_bytes.end());
  QCOMPARE(figures.value(4), QStringLiteral("crc32: ") + Hex(ReferenceCrc32(memory), 8));
}

void GuiTest::ProgramWaitsForAnImageThatItCanProgram() {
  const TempDir dir;
  Window window(dir);
  // Nothing chosen: Program waits, with the reason beside it; the runs
  // that need no image stay offered.
  window.Main.SetImage(QString());
  QVERIFY(!Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled());
  QVERIFY(Part<gui::ButtonsRow>(window.Main).ProgramReason()->isVisible());
  QVERIFY2(
      Part<gui::ButtonsRow>(window.Main).ProgramReason()->text().startsWith(QStringLiteral("No image chosen: choose")),
      qPrintable(Part<gui::ButtonsRow>(window.Main).ProgramReason()->text()));
  QVERIFY(Part<gui::ButtonsRow>(window.Main).ResetButton()->isEnabled());
  QVERIFY(Part<gui::ButtonsRow>(window.Main).LineTestButton()->isEnabled());
  // A file that cannot be opened is refused before any run.
  window.Main.SetImage(QString::fromStdString(dir.Path("missing.bin")));
  QVERIFY(ImageRead(window.Main));
  QVERIFY2(Part<gui::ImagePanel>(window.Main).Refusal().startsWith(QStringLiteral("can't open file")),
           qPrintable(Part<gui::ImagePanel>(window.Main).Refusal()));
  QVERIFY(!Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled());
  // A high ROM without its base: refused, and the fix is the base offered.
  const std::string path = dir.Path("rom.hex");
  std::ofstream(path) << TwoRanges(0xE000);
  window.Main.SetImage(QString::fromStdString(path));
  QVERIFY(ImageRead(window.Main));
  QVERIFY(!Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled());
  QVERIFY2(Part<gui::ButtonsRow>(window.Main).ProgramReason()->text().contains(QStringLiteral("take base 0xE000")),
           qPrintable(Part<gui::ButtonsRow>(window.Main).ProgramReason()->text()));
  // A press that reaches Program anyway starts nothing: the board is not touched.
  Part<gui::ButtonsRow>(window.Main).ProgramButton()->click();
  QMetaObject::invokeMethod(Part<gui::ButtonsRow>(window.Main).ProgramButton(), "clicked", Qt::DirectConnection,
                            Q_ARG(bool, false));
  QVERIFY(!window.Main.Busy());
  QVERIFY(Part<gui::LogPane>(window.Main).Bytes().isEmpty());
  QVERIFY(!std::filesystem::exists(dir.Path("board.bin")));
  QVERIFY(Part<gui::ButtonsRow>(window.Main).ResetButton()->isEnabled());
  QTest::mouseClick(Part<gui::ImagePanel>(window.Main).TakeBaseButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled(), 10000);
  QVERIFY(!Part<gui::ButtonsRow>(window.Main).ProgramReason()->isVisible());
}

void GuiTest::HelpAndVersionAnswerWithoutADisplay() {
  QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    bare.remove(QString::fromLatin1(name));
  }
  const auto run = [&bare](const QString& word) {
    QProcess process;
    process.setProcessEnvironment(bare);
    process.start(QStringLiteral(EMULOAD_GUI_BINARY), {word});
    process.waitForFinished(30000);
    return std::pair{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                     QString::fromUtf8(process.readAllStandardOutput())};
  };
  const auto [help_code, help] = run(QStringLiteral("--help"));
  QCOMPARE(help_code, 0);
  QVERIFY2(help.startsWith(QStringLiteral("Usage: ") + QStringLiteral(EMULOAD_GUI_BINARY) +
                           QStringLiteral(" [options] image\n")),
           qPrintable(help));
  QVERIFY(help.contains(QStringLiteral("--screenshot")));
  QVERIFY(help.contains(QStringLiteral("--version")));
  const auto [version_code, version] = run(QStringLiteral("--version"));
  QCOMPARE(version_code, 0);
  QCOMPARE(version, QStringLiteral("emuload-gui %1\n").arg(QString::fromLatin1(kVersion)));
  QCOMPARE(run(QStringLiteral("-h")), std::pair(0, help));
}

void GuiTest::RunsAreSeparatedAndTheFirstPortIsEmuloadPorts() {
  const TempDir dir;
  const std::string memory = dir.Path("env-board.bin");
  FakeMachine machine;
  machine.Entries = {kParport};
  QSettings settings(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat);
  gui::MainWindow window(settings, machine.Finder(), "sim:" + memory);
  QVERIFY(Part<gui::PortRow>(window).Ports()->ChosenValue() == kSimulatedBoard);
  QCOMPARE(Part<gui::PortRow>(window).SettingField()->text(), QString::fromStdString(memory));
  Part<gui::OptionsRow>(window).SoundBox()->setChecked(false);
  for (int run = 0; run < 2; ++run) {
    QTest::mouseClick(Part<gui::ButtonsRow>(window).ResetButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.Busy(), 10000);
    QCOMPARE(window.LastExitCode(), 0);
  }
  QVERIFY(std::filesystem::exists(memory));
  const QStringList lines = Part<gui::LogPane>(window).Text().split(QLatin1Char('\n'));
  QCOMPARE(lines.count(QStringLiteral("---- Reset ----")), 1);
  const qsizetype separator = lines.indexOf(QStringLiteral("---- Reset ----"));
  QVERIFY(separator > 0);
  QCOMPARE(lines.value(separator - 1), QStringLiteral("All done"));
  // The console text itself is as the command line's, without the separator.
  QVERIFY(!Part<gui::LogPane>(window).Bytes().contains("----"));
  window.close();
  // A remembered port wins over EMULOAD_PORT.
  gui::MainWindow remembered(settings, machine.Finder(), std::string("/dev/parport9"));
  QVERIFY(Part<gui::PortRow>(remembered).Ports()->ChosenValue() == kSimulatedBoard);
}

void GuiTest::AWatchSeparatesItsRunsInTheLog() {
  const TempDir dir;
  const std::string path = dir.Path("fw.bin");
  WriteFile(path, Counting(8192));
  Window window(dir);
  Part<gui::OptionsRow>(window.Main).WatchBox()->setChecked(true);
  window.Main.SetImage(QString::fromStdString(path));
  QTRY_VERIFY_WITH_TIMEOUT(Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled(), 10000);
  QTest::mouseClick(Part<gui::ButtonsRow>(window.Main).ProgramButton(), Qt::LeftButton);
  const QString separator = QStringLiteral("---- watching ") + QString::fromStdString(path) + QStringLiteral(" ----");
  QTRY_VERIFY_WITH_TIMEOUT(Part<gui::LogPane>(window.Main).Bytes().contains("All done"), 20000);
  // A rebuild: the watch programs it, its lines after a separator.
  std::vector<char> rebuilt = Counting(8192);
  rebuilt[0] = 0x55;
  WriteFile(path, rebuilt);
  QTRY_VERIFY_WITH_TIMEOUT(Part<gui::LogPane>(window.Main).Bytes().count("All done") == 2, 20000);
  QTest::mouseClick(Part<gui::ButtonsRow>(window.Main).StopButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 10000);
  QCOMPARE(window.Main.LastExitCode(), 0);
  const QStringList lines = Part<gui::LogPane>(window.Main).Text().split(QLatin1Char('\n'));
  const qsizetype first = lines.indexOf(separator);
  QVERIFY2(first > 0, qPrintable(Part<gui::LogPane>(window.Main).Text()));
  QCOMPARE(lines.value(first - 1), QStringLiteral("All done"));
  // What the watch says next comes after it: its notice, then the change.
  const qsizetype changed = lines.indexOf(QRegularExpression(QStringLiteral("file '.*' changed at .*")));
  QVERIFY2(changed > first, qPrintable(Part<gui::LogPane>(window.Main).Text()));
  QCOMPARE(WholeFile<std::vector<char>>(dir.Path("board.bin")), rebuilt);
  QVERIFY(!Part<gui::LogPane>(window.Main).Bytes().contains("----"));
}

void GuiTest::TheFillFieldIsMinusFill() {
  const TempDir dir;
  const std::string path = dir.Path("two.hex");
  std::ofstream(path) << TwoRanges(0);
  Window window(dir);
  Part<gui::OptionsRow>(window.Main).FillField()->setText(QStringLiteral("0xFF"));
  QVERIFY(ProgramOnceRead(window.Main, path));
  QCOMPARE(window.Main.LastExitCode(), 0);
  const auto board = WholeFile<std::vector<char>>(dir.Path("board.bin"));
  std::vector<std::uint8_t> memory(8192, 0xFF);
  for (unsigned i = 0; i < 4; ++i) {
    memory[0x10 + i] = static_cast<std::uint8_t>(1 + i);
    memory[0x1FF0 + i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  QCOMPARE(std::vector<std::uint8_t>(board.begin(), board.end()), memory);
  // The panel's checksums are over the filled 8 KB, as -info's are.
  QVERIFY(Part<gui::ImagePanel>(window.Main)
              .Figures()
              .contains(QStringLiteral("crc32: ") + Hex(ReferenceCrc32(memory), 8)));
  // A fill that is no byte: Program waits.
  Part<gui::OptionsRow>(window.Main).FillField()->setText(QStringLiteral("256"));
  window.Main.SetImage(QString::fromStdString(path));
  QVERIFY(!Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled());
  QVERIFY2(
      Part<gui::ButtonsRow>(window.Main).ProgramReason()->text().startsWith(QStringLiteral("The fill is not a byte")),
      qPrintable(Part<gui::ButtonsRow>(window.Main).ProgramReason()->text()));
}

void GuiTest::AMadeUpFormatIsOfferedByTheDialogAndNamedByTheImageTip() {
  const std::vector<image::FormatEntry> table = TableWith(kAtDumpEntry);
  const QString own = gui::MainWindow::ImageFilter();
  const QString filter = gui::MainWindow::ImageFilter(assembly::ImagePatterns(table));
  QVERIFY2(filter.contains(QStringLiteral(" *.atd ")), qPrintable(filter));
  QCOMPARE(QString(filter).remove(QStringLiteral(" *.atd")), own);
  QVERIFY(QString::fromStdString(assembly::ImageFieldTip(table)).contains(QStringLiteral("or at-dumps;")));
  const TempDir dir;
  Window window(dir);
  // The image field's tip is the model's, which names the table's formats.
  const std::string tip = assembly::ImageFieldTip();
  QCOMPARE(Part<gui::ImageRow>(window.Main).Image()->toolTip(), QString::fromStdString(tip));
  QVERIFY2(tip.starts_with("Raw bytes, ") && tip.ends_with("; drop a file on the window"), tip.c_str());
}

void GuiTest::TheDialogKnowsEveryFormatAndNothingIsCutOff() {
  const QString filter = gui::MainWindow::ImageFilter();
  for (const char* pattern : {"*.s28", "*.s37", "*.mot", "*.rom", "*.hex", "*.elf"}) {
    QVERIFY2(filter.contains(QString::fromLatin1(pattern)), pattern);
  }
  const TempDir dir;
  const std::string path = dir.Path("two.hex");
  std::ofstream(path) << TwoRanges(0);
  Window window(dir);
  window.Main.resize(window.Main.sizeHint());
  window.Main.SetImage(QString::fromStdString(path));
  QVERIFY(ImageRead(window.Main));
  QCoreApplication::processEvents();
  // The memory file's placeholder is read whole at the window's first size.
  const QLineEdit& memory = *Part<gui::PortRow>(window.Main).SettingField();
  QVERIFY(memory.width() >= memory.fontMetrics().horizontalAdvance(memory.placeholderText()));
  // A figure breaks between fields, never inside one.
  const auto* text = Part<gui::ImagePanel>(window.Main).findChild<QLabel*>();
  QVERIFY(text != nullptr);
  QVERIFY2(text->text().contains(QStringLiteral("crc32:") + QChar(QChar::Nbsp)), qPrintable(text->text()));
  QVERIFY(!text->text().contains(QStringLiteral("crc32: ")));
}

namespace {

/// An Intel HEX file of `ranges` ranges of one byte, 0x100 apart, and its end.
std::string ManyRanges(unsigned ranges) {
  std::string file;
  for (unsigned i = 0; i < ranges; ++i) {
    const unsigned address = i * 0x100;
    char line[32];
    const unsigned sum = 1 + (address >> 8) + (address & 0xFF) + 0x5A;
    std::snprintf(line, sizeof line, ":01%04X005A%02X\n", address, (0x100 - (sum & 0xFF)) & 0xFF);
    file += line;
  }
  return file + ":00000001FF\n";
}

/// Where each row of the window stands, from its top.
std::vector<int> RowTops(const gui::MainWindow& window) {
  std::vector<int> tops;
  for (const QWidget* row : std::initializer_list<const QWidget*>{
           &Part<gui::ImageRow>(window), &Part<gui::PortRow>(window), &Part<gui::OptionsRow>(window),
           &Part<gui::ButtonsRow>(window), ProgressOf(window), &Part<gui::LogPane>(window)}) {
    tops.push_back(row->mapTo(&window, QPoint(0, 0)).y());
  }
  return tops;
}

/// The widgets of `window` that show and are not whole in it: cut by its
/// edge, or given less height than they need.
QStringList CutWidgets(const gui::MainWindow& window) {
  QStringList cut;
  for (const QWidget* widget : window.findChildren<QWidget*>()) {
    if (!widget->isVisible() || widget->isWindow() || widget->window() != &window) {
      continue;
    }
    const QRect at(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    // The parts that a combo box or a scroll area lays out itself are sized by it.
    const QWidget* parent = widget->parentWidget();
    const bool part =
        qobject_cast<const QComboBox*>(parent) != nullptr ||
        qobject_cast<const QAbstractScrollArea*>(parent) != nullptr ||
        (parent != nullptr && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) != nullptr);
    const int needed = !part && widget->minimumSizeHint().isValid() ? widget->minimumSizeHint().height() : 0;
    if (!window.rect().contains(at) || widget->height() < needed) {
      cut.append(QStringLiteral("%1 %2 at %3,%4 %5x%6 (needs height %7, window %8x%9)")
                     .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                     .arg(at.x())
                     .arg(at.y())
                     .arg(at.width())
                     .arg(at.height())
                     .arg(needed)
                     .arg(window.width())
                     .arg(window.height()));
    }
  }
  return cut;
}

}  // namespace

/// A long line of ranges, a long refusal or a long reading of the base is
/// cut to its row, whole in its tooltip: no row moves, the window keeps its
/// size, and at the default size every widget is whole.
void GuiTest::TheRowsKeepTheirPlaceWhateverTheTextsLengthAndEveryWidgetIsWhole() {
  const TempDir dir;
  Window window(dir);
  QCoreApplication::processEvents();
  (void)QTest::qWaitFor([&window] { return CutWidgets(window.Main).isEmpty(); }, 2000);
  QVERIFY2(CutWidgets(window.Main).isEmpty(), qPrintable(CutWidgets(window.Main).join(QLatin1Char('\n'))));
  // The fields hold their usual values whole, and the base's reading too.
  Part<gui::OptionsRow>(window.Main).FillField()->setText(QStringLiteral("0xFF"));
  window.Main.SetBase(QStringLiteral("0x0010"));
  QCoreApplication::processEvents();
  for (const QLineEdit* field :
       {Part<gui::OptionsRow>(window.Main).FillField(), Part<gui::ImageRow>(window.Main).BaseField()}) {
    constexpr int kFrame = 8;
    QVERIFY2(field->fontMetrics().horizontalAdvance(field->text()) + kFrame <= field->width(),
             qPrintable(field->objectName()));
  }
  QCOMPARE(Part<gui::ImageRow>(window.Main).BaseShown()->text(),
           QStringLiteral("board address 0 is image address 0x0010"));
  QVERIFY(!Part<gui::ImageRow>(window.Main).BaseShown()->Cut());
  const std::vector<int> tops = RowTops(window.Main);
  const QSize size = window.Main.size();
  const std::string one = dir.Path("one.hex");
  std::ofstream(one) << ManyRanges(1);
  const std::string many = dir.Path("many.hex");
  std::ofstream(many) << ManyRanges(32);
  const std::string missing = dir.Path(std::string(200, 'n') + ".hex");
  for (const std::string& path : {one, many, missing}) {
    window.Main.SetImage(QString::fromStdString(path));
    QVERIFY(ImageRead(window.Main));
    window.Main.SetBase(path == one ? QStringLiteral("0") : QStringLiteral("0x00000000000"));
    QVERIFY(ImageRead(window.Main));
    QCoreApplication::processEvents();
    QCOMPARE(RowTops(window.Main), tops);
    QCOMPARE(window.Main.size(), size);
    QVERIFY2(CutWidgets(window.Main).isEmpty(), qPrintable(CutWidgets(window.Main).join(QLatin1Char('\n'))));
  }
  // The 32 ranges are cut on the screen and whole in the tooltip.
  window.Main.SetImage(QString::fromStdString(many));
  QVERIFY(ImageRead(window.Main));
  const gui::ElidedLabel& text = *Part<gui::ImagePanel>(window.Main).Text();
  QVERIFY(text.Cut());
  QVERIFY2(text.toolTip().contains(QStringLiteral("0x1F00-0x1F00")), qPrintable(text.toolTip()));
  // A missing file's reason, as long as its name: cut in the red line, whole in its tooltip.
  window.Main.SetImage(QString::fromStdString(missing));
  QVERIFY(ImageRead(window.Main));
  const gui::ElidedLabel& reason = *Part<gui::ButtonsRow>(window.Main).ProgramReason();
  QVERIFY(reason.Cut());
  QCOMPARE(
      reason.toolTip(),
      QStringLiteral("Refused: %1: can't open file: No such file or directory").arg(QString::fromStdString(missing)));
}

namespace {

/// What a run of emuload-gui gave: its exit code and standard error.
struct GuiRun {
  int Code = -1;
  QString Err;
};

GuiRun RunGui(const QStringList& words) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(EMULOAD_GUI_BINARY), words);
  process.waitForFinished(60000);
  QString err;
  for (const QString& line : QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'))) {
    if (line.startsWith(QStringLiteral("emuload-gui:"))) {
      err += line + QLatin1Char('\n');
    }
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, err};
}

}  // namespace

/// emuload-gui takes emuload's words as its first choices (the image, a
/// program's options and the port) and refuses what emuload refuses, with
/// the same words, before the window opens; a run word starts nothing and
/// names the button that does it; a missing image is named with its reason.
void GuiTest::TheCommandLinesWordsAreTheFirstChoicesAndRefusedAsItRefusesThem() {
  const TempDir dir;
  const QString rom = QString::fromStdString(dir.Path("rom.hex"));
  std::ofstream(rom.toStdString()) << TwoRanges(0xE000);
  const QString board = QString::fromStdString(dir.Path("board.bin"));
  const QString shot = QString::fromStdString(dir.Path("shot.png"));
  const GuiRun refused = RunGui({rom, QStringLiteral("-bas=0xE000")});
  QCOMPARE(refused.Code, 1);
  QCOMPARE(refused.Err, QStringLiteral("emuload-gui: word '-bas=0xE000' not understood, and not passed over: emuload "
                                       "has no option -bas=; did you mean -base=0xE000?\n"));
  const GuiRun not_an_address = RunGui({rom, QStringLiteral("-base=zz")});
  QCOMPARE(not_an_address.Code, 1);
  QCOMPARE(not_an_address.Err, QStringLiteral("emuload-gui: -base=zz: not an address; give -base=0xHEX (hexadecimal "
                                              "after 0x) or -base=DECIMAL, from 0 to 0xFFFFFFFF\n"));
  QVERIFY(!std::filesystem::exists(board.toStdString()));
  // The words in any order, in either dash; the picture's run programs the
  // board that -port= names, from the base that -base= gives, with the fill.
  const GuiRun programmed =
      RunGui({QStringLiteral("--screenshot"), shot, QStringLiteral("-reset"), rom, QStringLiteral("--Base=0xE000"),
              QStringLiteral("-port=sim:") + board, QStringLiteral("-nosound"), QStringLiteral("-fill=0xFF"),
              QStringLiteral("--format=ihex"), QStringLiteral("-verify")});
  QCOMPARE(programmed.Code, 0);
  QCOMPARE(programmed.Err, QStringLiteral("emuload-gui: word '-reset' starts nothing in the window: press Reset\n"
                                          "emuload-gui: unknown word '-verify' passed over\n"));
  std::vector<std::uint8_t> memory(8192, 0xFF);
  for (unsigned i = 0; i < 4; ++i) {
    memory[0x10 + i] = static_cast<std::uint8_t>(1 + i);
    memory[0x1FF0 + i] = static_cast<std::uint8_t>(0xA0 + i);
  }
  const auto stored = WholeFile<std::vector<char>>(board.toStdString());
  QCOMPARE(std::vector<std::uint8_t>(stored.begin(), stored.end()), memory);
  QVERIFY(std::filesystem::exists(shot.toStdString()));
  // A missing image: the picture's run names the file and the reason.
  const QString missing = QString::fromStdString(dir.Path("nothere.hex"));
  const GuiRun absent = RunGui({QStringLiteral("--screenshot"), shot, missing});
  QCOMPARE(absent.Code, 1);
  QCOMPARE(absent.Err, QStringLiteral("emuload-gui: the image cannot be programmed: Refused: %1: can't open file: No "
                                      "such file or directory\n")
                           .arg(missing));
}

/// The pictures' files keep the rule of every file a run writes: a symlink
/// that another user made in a sticky folder that anyone may write is not
/// followed (not to a file of the user's, not to a new one), and the board
/// is not programmed; a picture that cannot be saved ends with exit code 1
/// and says so, for the line test's picture too.
void GuiTest::APictureIsSavedOnlyWhereARunsFilesMayBeAndAFailedSaveIsTold() {
  const TempDir dir;
  const QString image = QString::fromStdString(dir.Path("image.bin"));
  std::ofstream(image.toStdString()) << std::string(8192, '\x5A');
  const QString board = QString::fromStdString(dir.Path("board.bin"));
  const QString unsaved = QString::fromStdString(dir.Path("no-folder/shot.png"));
  for (const QString& option : {QStringLiteral("--screenshot"), QStringLiteral("--screenshot-line-test")}) {
    const GuiRun failed = RunGui({option, unsaved, image, QStringLiteral("-port=sim:") + board});
    QCOMPARE(failed.Code, 1);
    QCOMPARE(failed.Err,
             QStringLiteral("emuload-gui: cannot save the picture %1: No such file or directory\n").arg(unsaved));
    // A run that fails is no picture of a run: told, with exit code 1, and
    // the line test's picture waits no longer for a step that never comes.
    const QString shot = QString::fromStdString(dir.Path("failed.png"));
    const GuiRun unopened =
        RunGui({option, shot, image, QStringLiteral("-port=gpio:") + QString::fromStdString(dir.Path("no-chip"))});
    QCOMPARE(unopened.Code, 1);
    QVERIFY2(unopened.Err.contains(QStringLiteral("no-chip")), qPrintable(unopened.Err));
    QVERIFY2(unopened.Err.endsWith(QStringLiteral("; the picture shows why\n")), qPrintable(unopened.Err));
    QVERIFY(std::filesystem::exists(shot.toStdString()));
  }
  // Never over the image or the memory file, refused before the run; a
  // picture named with no format of its own is a PNG, over an old file.
  std::filesystem::remove(board.toStdString());
  for (const QString& kept : {image, board}) {
    std::ofstream(board.toStdString()) << "the board's memory";
    const GuiRun refused = RunGui({QStringLiteral("--screenshot"), kept, image, QStringLiteral("-port=sim:") + board});
    QCOMPARE(refused.Code, 1);
    QCOMPARE(refused.Err, QStringLiteral("emuload-gui: cannot save the picture %1: it is %1 (the same file), which "
                                         "the picture would overwrite; choose another picture file\n")
                              .arg(kept));
    QCOMPARE(WholeFile<std::string>(image.toStdString()), std::string(8192, '\x5A'));
    QCOMPARE(WholeFile<std::string>(board.toStdString()), std::string("the board's memory"));
  }
  const std::string old = dir.Path("old.bin");
  std::ofstream(old) << "old";
  QCOMPARE(RunGui({QStringLiteral("--screenshot"), QString::fromStdString(old), image}).Code, 0);
  QVERIFY(WholeFile<std::string>(old).starts_with("\x89PNG"));
  if (::geteuid() != 0) {
    QSKIP("needs root, to give a link to nobody");
  }
  std::filesystem::remove(board.toStdString());
  const std::string sticky = dir.Path("sticky");
  QCOMPARE(::mkdir(sticky.c_str(), 01777), 0);
  QCOMPARE(::chmod(sticky.c_str(), 01777), 0);
  const std::string victim = dir.Path("victim.bin");
  std::ofstream(victim) << "the user's own";
  constexpr uid_t kNobody = 65534;
  for (const std::string& target : {victim, dir.Path("made.png")}) {
    const std::string link = sticky + "/shot" + std::to_string(target.size()) + ".png";
    QCOMPARE(::symlink(target.c_str(), link.c_str()), 0);
    QCOMPARE(::lchown(link.c_str(), kNobody, kNobody), 0);
    const GuiRun refused = RunGui(
        {QStringLiteral("--screenshot"), QString::fromStdString(link), image, QStringLiteral("-port=sim:") + board});
    QCOMPARE(refused.Code, 1);
    QVERIFY2(refused.Err.startsWith(QStringLiteral("emuload-gui: cannot save the picture %1: the symlink %1 (of user "
                                                   "65534) is in ")
                                        .arg(QString::fromStdString(link))),
             qPrintable(refused.Err));
    QCOMPARE(WholeFile<std::string>(victim), std::string("the user's own"));
    QVERIFY(!std::filesystem::exists(dir.Path("made.png")));
    QVERIFY2(!std::filesystem::exists(board.toStdString()), "the board is not programmed");
  }
}

/// The words set the window's choices as the command line's options do;
/// a text file waits for -format=raw, which programs it.
void GuiTest::TheCommandLinesWordsSetEveryChoiceAndATextFileWaitsForFormatRaw() {
  const TempDir dir;
  const std::string notes = dir.Path("notes.txt");
  std::ofstream(notes) << "#include <8051.h>\nvoid main(void) {}\n";
  Window window(dir);
  window.Main.Begin(assembly::ReadWindowWords({notes, "-slow", "-watch", "-fill=0x55", "-base=16", "-reset"}));
  QCOMPARE(Part<gui::ImageRow>(window.Main).Image()->currentText(), QString::fromStdString(notes));
  QCOMPARE(Part<gui::ImageRow>(window.Main).BaseField()->text(), QStringLiteral("0x0010"));
  QVERIFY(Part<gui::OptionsRow>(window.Main).SlowBox()->isChecked());
  QVERIFY(Part<gui::OptionsRow>(window.Main).WatchBox()->isChecked());
  QCOMPARE(Part<gui::OptionsRow>(window.Main).FillField()->text(), QStringLiteral("0x55"));
  QVERIFY(Part<gui::LogPane>(window.Main)
              .toPlainText()
              .contains(QStringLiteral("word '-reset' starts nothing in the window: press Reset")));
  // A text file is refused as text, and Program waits, naming it and why.
  QVERIFY(ImageRead(window.Main));
  QVERIFY(!Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled());
  QVERIFY2(Part<gui::ButtonsRow>(window.Main)
               .ProgramReason()
               ->text()
               .startsWith(QStringLiteral("Refused: %1: a text file, not an image: it looks like C source")
                               .arg(QString::fromStdString(notes))),
           qPrintable(Part<gui::ButtonsRow>(window.Main).ProgramReason()->text()));
  // -format=raw, from the words or the format box, programs its bytes.
  window.Main.Begin(assembly::ReadWindowWords({notes, "-format=RAW"}));
  QCOMPARE(Part<gui::OptionsRow>(window.Main).FormatWord(), QStringLiteral("raw"));
  QVERIFY(ImageRead(window.Main));
  QTRY_VERIFY_WITH_TIMEOUT(Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled(), 10000);
  QVERIFY2(Part<gui::ImagePanel>(window.Main).Figures().contains(QStringLiteral("format: raw")),
           qPrintable(Part<gui::ImagePanel>(window.Main).Figures().join(QLatin1Char(' '))));
  Part<gui::OptionsRow>(window.Main).ChooseFormat(QString());
  QVERIFY(ImageRead(window.Main));
  QVERIFY(!Part<gui::ButtonsRow>(window.Main).ProgramButton()->isEnabled());
}

}  // namespace emuload::testing

QTEST_MAIN(emuload::testing::GuiTest)
