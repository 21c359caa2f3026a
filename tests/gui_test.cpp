// The window on Qt's offscreen platform: a pass, the line test and an error,
// each through the buttons a person would press.
#include "gui_test.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QtTest/QtTest>
#include <fstream>
#include <random>

#include "app/run_events.h"
#include "assembly/usage_text.h"
#include "base/version.h"
#include "expected_output.h"
#include "gui/help_texts.h"
#include "gui/main_window.h"
#include "reference_crc32.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

using Lamps = gui::LineTestView::RowLamps;

/// A window with settings of its own and the simulated board.
struct Window {
  explicit Window(const TempDir& dir)
      : Settings(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat), Main(Settings) {
    Main.SelectSimulatedBoard(QString::fromStdString(dir.Path("board.bin")));
    Main.SoundBox()->setChecked(false);
    Main.WatchBox()->setChecked(false);
    Main.show();
  }
  QSettings Settings;
  gui::MainWindow Main;
};

}  // namespace

void GuiTest::initTestCase() { gui::RunSession::InstallWakeSignal(); }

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
  QTest::mouseClick(window.Main.ProgramButton(), Qt::LeftButton);
  QVERIFY(window.Main.Busy());
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 20000);
  QCOMPARE(window.Main.LastExitCode(), 0);
  QCOMPARE(window.Main.Progress()->value(), window.Main.Progress()->maximum());
  QCOMPARE(WholeFile<std::vector<char>>(dir.Path("board.bin")), image);
  // The log is the command line's output, byte for byte.
  QCOMPARE(window.Main.LogBytes().toStdString(), ProgrammingRunOutput(path, 8192));
  QVERIFY(window.Main.LastError().isEmpty());
  QCOMPARE(window.Settings.value("recentFiles").toStringList().value(0), QString::fromStdString(path));
}

void GuiTest::StepsThroughTheLineTestWithNext() {
  const TempDir dir;
  Window window(dir);
  QTest::mouseClick(window.Main.LineTestButton(), Qt::LeftButton);
  for (int step = 0; step < 24; ++step) {
    QTRY_VERIFY_WITH_TIMEOUT(window.Main.NextKeyButton()->isEnabled(), 10000);
    const gui::LineTestView& view = window.Main.LineTest();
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
      QTest::mouseClick(window.Main.NextKeyButton(), Qt::LeftButton);
    }
  }
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 10000);
  QCOMPARE(window.Main.LastExitCode(), 0);
  QCOMPARE(window.Main.LogBytes().toStdString(), kLineTestOutput);
}

void GuiTest::StopEndsTheLineTestAsABreak() {
  const TempDir dir;
  Window window(dir);
  QTest::mouseClick(window.Main.LineTestButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(window.Main.NextKeyButton()->isEnabled(), 10000);
  QTest::mouseClick(window.Main.StopKey(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 10000);
  QCOMPARE(window.Main.LastExitCode(), 255);
  QVERIFY(window.Main.LogBytes().endsWith("^C\r\n"));
}

void GuiTest::AMissingFileShowsTheReasonOfTheCommandLine() {
  const TempDir dir;
  Window window(dir);
  window.Main.SetImage(QString::fromStdString(dir.Path("missing.bin")));
  QTest::mouseClick(window.Main.ProgramButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 10000);
  QCOMPARE(window.Main.LastExitCode(), 2);
  QVERIFY2(window.Main.LastError().endsWith("can't open file"), qPrintable(window.Main.LastError()));
  QVERIFY(window.Main.LogBytes().endsWith("can't open file\r\nset read mode\r\nprogram halted\a\r\n"));
}

void GuiTest::TheWindowFollowsTheEventsWhateverTheConsoleText() {
  const TempDir dir;
  Window window(dir);
  // Nothing lit before a run.
  const gui::LineTestView& view = window.Main.LineTest();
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
  QCOMPARE(window.Main.Progress()->value(), 0);
  for (unsigned dot = 1; dot <= app::kDotsPerPass; ++dot) {
    window.Main.DotStored(dot, app::kDotsPerPass, 255 * (app::kDotsPerPass - dot));
    window.Main.Output("*", false);
  }
  QCOMPARE(window.Main.Progress()->value(), 33);
  QCOMPARE(window.Main.Progress()->maximum(), 33);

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
  QVERIFY(window.Main.NextKeyButton()->isEnabled());

  window.Main.SetImage(QStringLiteral("fw.hex"));
  window.Main.Halted(QStringLiteral("Zeile 3 kaputt"));
  window.Main.Output("set read mode\r\nprogram halted\a\r\n", false);
  window.Main.SessionEnded(2);
  QCOMPARE(window.Main.LastError(), QStringLiteral("fw.hex: Zeile 3 kaputt"));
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
  QCOMPARE(window.Main.Image().Figures(), expected);
  // Two cells of the map hold the image's bytes, and no others.
  gui::ImagePanel::Cells filled;
  filled.set(0x10 / gui::ImagePanel::kBytesPerCell);
  filled.set(0x1FF0 / gui::ImagePanel::kBytesPerCell);
  QCOMPARE(window.Main.Image().Filled(), filled);
  QVERIFY(window.Main.Image().Stored().none());
  // During the pass the cells fill from the top down as the dots come.
  window.Main.DotStored(1, 33, 8160);
  QVERIFY(window.Main.Image().Stored().test(gui::ImagePanel::kCells - 1));
  QVERIFY(!window.Main.Image().Stored().test(0));
  window.Main.DotStored(33, 33, 0);
  QVERIFY(window.Main.Image().Stored().all());
}

void GuiTest::ARefusedHighRomOffersTheBaseThatLoadsItAndTakesIt() {
  const TempDir dir;
  const std::string path = dir.Path("rom.hex");
  std::ofstream(path) << TwoRanges(0xE000);
  Window window(dir);
  window.Main.SetImage(QString::fromStdString(path));
  QVERIFY2(window.Main.Image().Refusal().contains(QStringLiteral("-base=0xE000")),
           qPrintable(window.Main.Image().Refusal()));
  QCOMPARE(window.Main.Image().SuggestedBase(), std::optional<std::uint32_t>(0xE000));
  QVERIFY(window.Main.Image().Figures().isEmpty());
  QTest::mouseClick(window.Main.Image().TakeBaseButton(), Qt::LeftButton);
  QCOMPARE(window.Main.BaseField()->text(), QStringLiteral("0xE000"));
  QVERIFY(window.Main.Image().Refusal().isEmpty());
  QCOMPARE(window.Main.Image().Figures().value(2), QStringLiteral("ranges: 0xE010-0xE013 0xFFF0-0xFFF3"));
  // Programmed with it, and the base is remembered with the image.
  QTest::mouseClick(window.Main.ProgramButton(), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 20000);
  QCOMPARE(window.Main.LastExitCode(), 0);
  const auto board = WholeFile<std::vector<char>>(dir.Path("board.bin"));
  QCOMPARE(board.at(0x10), char{1});
  QCOMPARE(static_cast<unsigned char>(board.at(0x1FF3)), 0xA3U);
  window.Main.SetImage(QStringLiteral("other.bin"));
  QCOMPARE(window.Main.BaseField()->text(), QString());
  window.Main.SetImage(QString::fromStdString(path));
  QCOMPARE(window.Main.BaseField()->text(), QStringLiteral("0xE000"));
}

namespace {

/// A machine whose ports a test changes.
struct FakeMachine {
  std::vector<port::PortEntry> Entries;
  gui::PortFinder Finder() {
    return {[this] { return Entries; }};
  }
};

const port::PortEntry kParport{"/dev/parport0", "ppdev", "parallel port parport0", true, ""};
const port::PortEntry kAdapter{"ftdi:s:0x0403:0x6014:AB12", "ftdi", "USB adapter FT232H", false,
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
  machine.Entries = {kParport, {"sim", "sim", "simulated board", true, "", true}};
  QSettings settings(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat);
  gui::MainWindow window(settings, machine.Finder());
  gui::PortBox& box = *window.Ports();
  QCOMPARE(Listed(box), (QStringList{QStringLiteral("/dev/parport0"), QStringLiteral("Simulated board")}));
  QVERIFY(box.itemText(0).contains(QStringLiteral("parallel port parport0")));
  box.Choose(QStringLiteral("/dev/parport0"));
  // An adapter plugged in: the USB rescan sees it, the choice stays.
  machine.Entries.insert(machine.Entries.begin() + 1, kAdapter);
  box.Rescan();
  QCOMPARE(Listed(box), (QStringList{QStringLiteral("/dev/parport0"), QString::fromStdString(kAdapter.Value),
                                     QStringLiteral("Simulated board")}));
  QCOMPARE(box.ChosenValue(), QStringLiteral("/dev/parport0"));
  // What it is and whether it may be opened, with the fix.
  QVERIFY(box.itemText(1).contains(QStringLiteral("(no access now)")));
  QVERIFY(box.itemData(1, Qt::ToolTipRole).toString().contains(QStringLiteral("plugdev")));
  // The parallel port's driver unloaded: Refresh shows it gone, kept as the absent choice.
  machine.Entries.erase(machine.Entries.begin());
  QTest::mouseClick(window.RefreshPortsButton(), Qt::LeftButton);
  QCOMPARE(box.ChosenValue(), QStringLiteral("/dev/parport0"));
  QVERIFY(!box.Unusable().isEmpty());
  // And back again.
  machine.Entries.insert(machine.Entries.begin(), kParport);
  box.Refresh();
  QVERIFY(box.Unusable().isEmpty());
  QCOMPARE(Listed(box).count(QStringLiteral("/dev/parport0")), 1);
}

void GuiTest::ARememberedPortThatIsAbsentIsKeptAndARunOnItRefused() {
  const TempDir dir;
  FakeMachine machine;
  QSettings settings(QString::fromStdString(dir.Path("settings.ini")), QSettings::IniFormat);
  settings.setValue(QStringLiteral("port"), QString::fromStdString(kAdapter.Value));
  gui::MainWindow window(settings, machine.Finder());
  QCOMPARE(window.Ports()->ChosenValue(), QString::fromStdString(kAdapter.Value));
  QTest::mouseClick(window.ResetButton(), Qt::LeftButton);
  QVERIFY(!window.Busy());
  QVERIFY2(window.LastError().contains(QStringLiteral("is not present")), qPrintable(window.LastError()));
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
  QCOMPARE(actions, (QStringList{QStringLiteral("&Using emuload"), QStringLiteral("USB adapter &wiring"),
                                 QStringLiteral("&About emuload")}));
  QVERIFY(gui::AboutText().contains(QString::fromLatin1(kVersion)));
  QVERIFY(gui::AboutText().contains(QStringLiteral("MIT license")));
  QVERIFY(gui::HelpText().startsWith(QString::fromStdString(assembly::UsageText())));
  QVERIFY(gui::HelpText().contains(QStringLiteral("man emuload")));
  const QPixmap wiring = gui::WiringPicture();
  QVERIFY(!wiring.isNull());
  QVERIFY(wiring.width() >= 600);
}

void GuiTest::TheLogKeepsLinesApartShowsUtf8NamesAndStaysBounded() {
  const TempDir dir;
  Window window(dir);
  // A diagnostic, then the next run's banner: two lines, not one.
  window.Main.Output("set prg. mode", false);
  window.Main.Output("cannot open parallel port /dev/parport0: No such file or directory", true);
  window.Main.Output(QByteArray::fromStdString(kBannerLine), false);
  const QStringList lines = window.Main.LogText().split(QLatin1Char('\n'));
  QVERIFY2(lines.contains(QStringLiteral("cannot open parallel port /dev/parport0: No such file or directory")),
           qPrintable(window.Main.LogText()));
  QVERIFY(lines.contains(QString::fromStdString(kBannerLine).trimmed()));
  // A file name in UTF-8 as the system spells it.
  window.Main.Output("open binary file 'z\xC3\xA4hler.bin'\r\n", false);
  QVERIFY(window.Main.LogText().contains(QStringLiteral("open binary file 'z\u00E4hler.bin'")));
  // An endless loop of output keeps only the recent lines.
  for (int i = 0; i < window.Main.LogLinesKept() + 100; ++i) {
    window.Main.Output("8K programming.................................done\r\n", false);
  }
  QVERIFY(window.Main.LogText().count(QLatin1Char('\n')) <= window.Main.LogLinesKept());
  QVERIFY(window.Main.LogBytes().size() <= (1 << 20));
}

void GuiTest::AnImageNamedLikeAWordIsAFileAndTheOptionsWaitDuringARun() {
  const TempDir dir;
  Window window(dir);
  window.Main.SetImage(QStringLiteral("-test"));
  QTest::mouseClick(window.Main.ProgramButton(), Qt::LeftButton);
  // While it runs, the choices cannot be changed to no effect.
  QVERIFY(!window.Main.SoundBox()->isEnabled());
  QVERIFY(!window.Main.WatchBox()->isEnabled());
  QVERIFY(!window.Main.BaseField()->isEnabled());
  QTRY_VERIFY_WITH_TIMEOUT(!window.Main.Busy(), 10000);
  // The program looked for a file named -test and did not start the line test.
  QCOMPARE(window.Main.LastExitCode(), 2);
  QVERIFY(window.Main.LogBytes().contains("open binary file '-test'"));
  QVERIFY(!window.Main.LogBytes().contains("set address"));
  QVERIFY(window.Main.SoundBox()->isEnabled());
}

}  // namespace emuload::testing

QTEST_MAIN(emuload::testing::GuiTest)
