// The window on Qt's offscreen platform: a pass, the line test and an error,
// each through the buttons a person would press.
#include "gui_test.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QtTest/QtTest>
#include <fstream>
#include <random>

#include "expected_output.h"
#include "gui/main_window.h"
#include "temp_dir.h"
#include "whole_file.h"

namespace emuload::testing {
namespace {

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
    if (step == 0) {
      // Address step 0: the state byte on D0-D7 (0x60), the strobes at rest.
      const std::array<bool, 12> lamps = window.Main.Lamps();
      QVERIFY(lamps[5] && lamps[6] && !lamps[0] && !lamps[7]);
      QVERIFY2(lamps[8], "programming mode");
    }
    if (step == 16) {
      // Data step 0: D0 alone.
      const std::array<bool, 12> lamps = window.Main.Lamps();
      QVERIFY(lamps[0] && !lamps[1] && !lamps[5]);
    }
    QTest::mouseClick(window.Main.NextKeyButton(), Qt::LeftButton);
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
  QTest::mouseClick(window.Main.StopButton(), Qt::LeftButton);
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

}  // namespace emuload::testing

QTEST_MAIN(emuload::testing::GuiTest)
