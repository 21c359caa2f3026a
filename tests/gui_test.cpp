// The window on Qt's offscreen platform: a pass, the line test and an error,
// each through the buttons a person would press.
#include "gui_test.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QtTest/QtTest>
#include <fstream>
#include <iterator>
#include <random>

#include "expected_output.h"
#include "app/run_events.h"
#include "gui/main_window.h"
#include "temp_dir.h"

namespace emuload::testing {
namespace {

std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
  QCOMPARE(Bytes(dir.Path("board.bin")), image);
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
  for (const auto row : {gui::LineTestView::Row::Address, gui::LineTestView::Row::State, gui::LineTestView::Row::Data}) {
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
    window.Main.DotStored(dot, app::kDotsPerPass);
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

}  // namespace emuload::testing

QTEST_MAIN(emuload::testing::GuiTest)
