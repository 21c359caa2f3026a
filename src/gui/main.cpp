// emuload-gui: the emulator board's loader in a window, over the same core
// as the command line.
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include "base/version.h"
#include "gui/main_window.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("emuload-gui"));
  QApplication::setOrganizationName(QStringLiteral("emuload"));
  QApplication::setApplicationVersion(QString::fromLatin1(emuload::kVersion));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Program, reset and line-test an 8 KB emulator board"));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                      QStringLiteral("Program IMAGE on the simulated board, save a picture of the "
                                                     "window to PATH and quit."),
                                      QStringLiteral("PATH"));
  parser.addOption(screenshot);
  parser.addPositionalArgument(QStringLiteral("image"), QStringLiteral("The image file to start with."));
  parser.process(application);

  emuload::gui::RunSession::InstallWakeSignal();
  QSettings settings;
  emuload::gui::MainWindow window(settings);
  if (!parser.positionalArguments().isEmpty()) {
    window.SetImage(parser.positionalArguments().first());
  }
  window.show();
  if (parser.isSet(screenshot)) {
    const QString path = parser.value(screenshot);
    window.SelectSimulatedBoard(QString());
    window.SoundBox()->setChecked(false);
    window.ProgramButton()->click();
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [&window, path] {
      if (!window.Busy()) {
        window.grab().save(path);
        QApplication::quit();
      }
    });
    poll->start(50);
  }
  return QApplication::exec();
}
