// emuload-gui: the emulator board's loader in a window, over the same core
// as the command line.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/version.h"
#include "gui/buttons_row.h"
#include "gui/elided_label.h"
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

/// The files that a picture must never replace: the image and the
/// simulated board's memory file that the window starts with.
using KeptFiles = std::vector<std::string>;

/// Whether the picture may go to `path`: not over a file of `kept` (however
/// it is reached), and its symlinks followed only as those of every file a
/// run writes are (not one that another user made in a sticky folder that
/// anyone may write). Says why not.
bool PicturePathTaken(const QString& path, const KeptFiles& kept) {
  for (const std::string& file : kept) {
    std::error_code failed;
    if (!file.empty() && std::filesystem::equivalent(path.toStdString(), file, failed)) {
      std::fprintf(stderr,
                   "emuload-gui: cannot save the picture %s: it is %s (the same file), which the picture would "
                   "overwrite; choose another picture file\n",
                   qPrintable(path), file.c_str());
      return false;
    }
  }
  const std::string refusal = emuload::assembly::WindowSession::PictureFileRefusal(path.toStdString());
  if (!refusal.empty()) {
    std::fprintf(stderr, "emuload-gui: cannot save the picture %s: %s\n", qPrintable(path), refusal.c_str());
  }
  return refusal.empty();
}

/// Saves the picture of `window` to `path`, asked again of its files at the
/// save; says so where it cannot be saved. The picture is made whole first
/// (PNG unless the name's ending names another format that Qt writes) and
/// takes the name's place only once it is written, so a failure leaves any
/// file of that name as it was.
bool SavePicture(QWidget& window, const QString& path, const KeptFiles& kept) {
  if (!PicturePathTaken(path, kept)) {
    return false;
  }
  QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
  if (!QImageWriter::supportedImageFormats().contains(format)) {
    format = "png";
  }
  QByteArray encoded;
  QBuffer buffer(&encoded);
  buffer.open(QIODevice::WriteOnly);
  QSaveFile file(path);
  if (!window.grab().save(&buffer, format.constData()) || !file.open(QIODevice::WriteOnly) ||
      file.write(encoded) != encoded.size() || !file.commit()) {
    const QString why = file.errorString().isEmpty() ? QString() : ": " + file.errorString();
    std::fprintf(stderr, "emuload-gui: cannot save the picture %s%s\n", qPrintable(path), qPrintable(why));
    return false;
  }
  return true;
}

/// Ends a picture's run: the picture saved, with exit code 1 where it could
/// not be saved or shows a run that failed (`failure`, said first).
void EndPicture(QTimer& poll, QWidget& window, const QString& path, const KeptFiles& kept, const std::string& failure) {
  poll.stop();
  if (!failure.empty()) {
    // The window's own word on it, where it gave one.
    const auto* message = window.findChild<QMessageBox*>();
    const QString said = message != nullptr && message->isVisible() ? ": " + message->text() : QString();
    std::fprintf(stderr, "emuload-gui: %s%s; the picture shows why\n", failure.c_str(), qPrintable(said));
  }
  const bool saved = SavePicture(window, path, kept);
  QApplication::exit(saved && failure.empty() ? EXIT_SUCCESS : EXIT_FAILURE);
}

/// What a picture's run says of a run that ended with `code`; empty for
/// one that did what was asked.
std::string RunFailure(const char* run, int code) {
  return code == 0 ? std::string() : std::string(run) + " ended with exit code " + std::to_string(code);
}

/// Whether `path` names a file that exists, other than a folder.
bool NamesAFile(const std::string& path) {
  std::error_code failed;
  const std::filesystem::file_status status = std::filesystem::status(path, failed);
  return !failed && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

/// The window's own options, as Qt's parser reads them, and whether each
/// takes the next word as its value. "--base ADDR" is the window's; "--base="
/// and every other word go to the command line's reading.
struct OwnOption {
  const char* Word;
  bool TakesValue;
};
constexpr OwnOption kOwnOptions[] = {{"-h", false},
                                     {"--help", false},
                                     {"--help-all", false},
                                     {"-v", false},
                                     {"--version", false},
                                     {"--screenshot", true},
                                     {"--screenshot-line-test", true},
                                     {"--base", true}};

/// Splits the words after the program's name (Qt's own already taken out)
/// into the window's options, for Qt's parser, and the command line's words.
void SplitWords(const QStringList& arguments, QStringList& own, std::vector<std::string>& words) {
  own.append(arguments.value(0));
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& word = arguments[i];
    bool taken = false;
    for (const OwnOption& option : kOwnOptions) {
      const QString name = QString::fromLatin1(option.Word);
      if (word == name ||
          (option.TakesValue && name != QStringLiteral("--base") && word.startsWith(name + QLatin1Char('=')))) {
        own.append(word);
        if (option.TakesValue && word == name && i + 1 < arguments.size()) {
          own.append(arguments[++i]);
        }
        taken = true;
        break;
      }
    }
    if (!taken) {
      words.push_back(word.toStdString());
    }
  }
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
  // Only the window's own options: a word of the command line's ("-watch")
  // is no bundle of Qt's short options ("-w -a -t -c -h").
  QStringList own_first;
  std::vector<std::string> words_first;
  SplitWords(arguments, own_first, words_first);
  (void)parser.parse(own_first);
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
  // The command line's words (the image, -base=, -port=, -slow, ...) are
  // read as emuload reads them, and refused as it refuses them; the
  // window's own options go to Qt's parser.
  QStringList own;
  std::vector<std::string> words;
  SplitWords(QCoreApplication::arguments(), own, words);
  parser.process(own);
  const emuload::assembly::WindowStart start = emuload::assembly::ReadWindowWords(words, NamesAFile);
  for (const std::string& note : start.Notes) {
    std::fprintf(stderr, "emuload-gui: %s\n", note.c_str());
  }
  if (!start.Problem.empty()) {
    std::fprintf(stderr, "emuload-gui: %s\n", start.Problem.c_str());
    return EXIT_FAILURE;
  }
  emuload::assembly::WindowSession::InstallWakeSignal();
  QSettings settings;
  emuload::gui::MainWindow window(settings, emuload::assembly::PortFinder::OfThisMachine(),
                                  Environment("EMULOAD_PORT"));
  window.Begin(start);
  if (parser.isSet(base)) {
    window.SetBase(parser.value(base));
  }
  window.show();
  // The pictures' runs press the buttons as a person would.
  const emuload::gui::ButtonsRow& buttons = *window.findChild<emuload::gui::ButtonsRow*>();
  const KeptFiles kept = {start.Image.value_or(std::string()), start.Port ? start.Port->Setting : std::string()};
  if (parser.isSet(screenshot)) {
    const QString path = parser.value(screenshot);
    if (!PicturePathTaken(path, kept)) {
      return EXIT_FAILURE;
    }
    if (!start.Port) {
      window.ChoosePort(emuload::assembly::PictureBoard().Port);
    }
    window.findChild<emuload::gui::OptionsRow*>()->SoundBox()->setChecked(false);
    const emuload::gui::ImagePanel& panel = *window.findChild<emuload::gui::ImagePanel*>();
    // Program once the image is read, then the picture once the pass is done.
    auto* poll = new QTimer(&window);
    QObject::connect(
        poll, &QTimer::timeout, &window, [poll, &window, &buttons, &panel, path, kept, started = false]() mutable {
          if (!started) {
            if (buttons.ProgramButton()->isEnabled()) {
              started = true;
              buttons.ProgramButton()->click();
              if (!window.Busy()) {
                EndPicture(*poll, window, path, kept, "Program started no run");
              }
            } else if (!panel.Pending()) {
              std::fprintf(stderr, "emuload-gui: the image cannot be programmed: %s\n",
                           qPrintable(buttons.ProgramReason()->text()));
              QApplication::exit(EXIT_FAILURE);
            }
            return;
          }
          if (!window.Busy()) {
            EndPicture(*poll, window, path, kept, RunFailure("the programming run", window.LastExitCode()));
          }
        });
    poll->start(kPollMs);
  } else if (parser.isSet(line_test_shot)) {
    const QString path = parser.value(line_test_shot);
    if (!PicturePathTaken(path, kept)) {
      return EXIT_FAILURE;
    }
    if (!start.Port) {
      window.ChoosePort(emuload::assembly::PictureBoard().Port);
    }
    buttons.LineTestButton()->click();
    // Two keys bring the test to its third step, address line A2.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, &window, [poll, &window, &buttons, path, kept, keys = 0]() mutable {
      if (!buttons.NextButton()->isEnabled()) {
        if (!window.Busy()) {
          // Ended, or never started, before the step that the picture shows.
          const std::string failure = RunFailure("the line test", window.LastExitCode());
          EndPicture(*poll, window, path, kept,
                     failure.empty() ? "the line test ended before its third step" : failure);
        }
        return;
      }
      if (keys < 2) {
        ++keys;
        buttons.NextButton()->click();
        return;
      }
      poll->stop();
      const bool saved = SavePicture(window, path, kept);
      buttons.StopButton()->click();
      QApplication::exit(saved ? EXIT_SUCCESS : EXIT_FAILURE);
    });
    poll->start(kPollMs);
  }
  return QApplication::exec();
}
