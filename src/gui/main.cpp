// emuload-gui: the emulator board's loader in a window, over the same core
// as the command line.
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/version.h"
#include "gui/buttons_row.h"
#include "gui/image_panel.h"
#include "gui/main_window.h"
#include "gui/options_row.h"

namespace {
/// How often the picture runs look whether the window is ready.
constexpr int kPollMs = 50;

std::optional<std::string> Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("emuload-gui"));
  QApplication::setOrganizationName(QStringLiteral("emuload"));
  QApplication::setApplicationVersion(QString::fromLatin1(emuload::kVersion));
  // The desktop file's name, which Wayland takes for the window's app id.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.emuload.emuload_gui"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Program, reset and line-test an 8 KB emulator board"));
  parser.addHelpOption();
  parser.addVersionOption();
  // The board that the pictures are taken on, as its messages name it.
  const QString board = QString::fromStdString(emuload::assembly::PictureBoard().Noun);
  const QCommandLineOption screenshot(
      QStringLiteral("screenshot"),
      QStringLiteral("Program IMAGE on %1, save a picture of the window to PATH and quit.").arg(board),
      QStringLiteral("PATH"));
  parser.addOption(screenshot);
  const QCommandLineOption line_test_shot(
      QStringLiteral("screenshot-line-test"),
      QStringLiteral("Start the line test on %1, step to address line A2, save a picture of the window to PATH and "
                     "quit.")
          .arg(board),
      QStringLiteral("PATH"));
  parser.addOption(line_test_shot);
  const QCommandLineOption base(QStringLiteral("base"),
                                QStringLiteral("The image address at board address 0 for IMAGE, as -base= takes "
                                               "it: hexadecimal after 0x, else decimal."),
                                QStringLiteral("ADDR"));
  parser.addOption(base);
  parser.addPositionalArgument(QStringLiteral("image"), QStringLiteral("The image file to start with."));
  // --help and --version are answered before the window system starts, so
  // they need no display. Anything else waits for the application, which
  // takes Qt's own options (-platform) first and lists them (--help-all).
  QStringList arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.append(QString::fromLocal8Bit(argv[i]));
  }
  (void)parser.parse(arguments);
  if (parser.isSet(QStringLiteral("help")) && !parser.isSet(QStringLiteral("help-all"))) {
    const QCoreApplication named(argc, argv);  // the usage line names the program as it was started
    std::fputs(qPrintable(parser.helpText()), stdout);
    return EXIT_SUCCESS;
  }
  if (parser.isSet(QStringLiteral("version"))) {
    std::printf("%s %s\n", qPrintable(QApplication::applicationName()), qPrintable(QApplication::applicationVersion()));
    return EXIT_SUCCESS;
  }

  QApplication application(argc, argv);
  parser.process(application);
  emuload::assembly::WindowSession::InstallWakeSignal();
  QSettings settings;
  emuload::gui::MainWindow window(settings, emuload::assembly::PortFinder::OfThisMachine(),
                                  Environment("EMULOAD_PORT"));
  if (!parser.positionalArguments().isEmpty()) {
    window.SetImage(parser.positionalArguments().first());
  }
  if (parser.isSet(base)) {
    window.SetBase(parser.value(base));
  }
  window.show();
  // The pictures' runs press the buttons as a person would.
  const emuload::gui::ButtonsRow& buttons = *window.findChild<emuload::gui::ButtonsRow*>();
  if (parser.isSet(screenshot)) {
    const QString path = parser.value(screenshot);
    window.ChoosePort(emuload::assembly::PictureBoard().Port);
    window.findChild<emuload::gui::OptionsRow*>()->SoundBox()->setChecked(false);
    const emuload::gui::ImagePanel& panel = *window.findChild<emuload::gui::ImagePanel*>();
    // Program once the image is read, then the picture once the pass is done.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, &buttons, &panel, path, started = false]() mutable {
      if (!started) {
        if (buttons.ProgramButton()->isEnabled()) {
          started = true;
          buttons.ProgramButton()->click();
        } else if (!panel.Pending()) {
          std::fprintf(stderr, "emuload-gui: the image cannot be programmed: %s\n",
                       qPrintable(buttons.ProgramReason()->text()));
          QApplication::exit(EXIT_FAILURE);
        }
        return;
      }
      if (!window.Busy()) {
        window.grab().save(path);
        QApplication::quit();
      }
    });
    poll->start(kPollMs);
  } else if (parser.isSet(line_test_shot)) {
    const QString path = parser.value(line_test_shot);
    window.ChoosePort(emuload::assembly::PictureBoard().Port);
    buttons.LineTestButton()->click();
    // Two keys bring the test to its third step, address line A2.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, &buttons, path, keys = 0]() mutable {
      if (!buttons.NextButton()->isEnabled()) {
        return;
      }
      if (keys < 2) {
        ++keys;
        buttons.NextButton()->click();
        return;
      }
      window.grab().save(path);
      buttons.StopButton()->click();
      QApplication::quit();
    });
    poll->start(kPollMs);
  }
  return QApplication::exec();
}
