#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "app/run_events.h"
#include "assembly/session_model.h"
#include "assembly/window_session.h"

class QFileSystemWatcher;
class QMessageBox;
class QProgressBar;
class QSettings;

namespace emuload::gui {

class ButtonsRow;
class ImagePanel;
class ImageRow;
class LineTestView;
class LogPane;
class OptionsRow;
class PortRow;

/// The window: its rows (the image with its panel, the port, the options,
/// the buttons, the progress bar that follows the pass, the line test's
/// lamps, and the console text in a log pane, exactly as the command line
/// prints it), each a widget of its own that a person, or a test, finds in
/// it. It shows what its session model says; runs go off the interface
/// thread; Stop ends one as Ctrl-C.
class MainWindow final : public QMainWindow, public assembly::WindowSession::View {
  Q_OBJECT

 public:
  /// The choices are kept in `settings` between sessions; the ports come
  /// from `ports`; `environment_port` is EMULOAD_PORT, the port to start
  /// with when none is remembered.
  explicit MainWindow(QSettings& settings, assembly::PortFinder ports = assembly::PortFinder::OfThisMachine(),
                      const std::optional<std::string>& environment_port = std::nullopt);
  ~MainWindow() override;

  // What the command line of emuload-gui sets: the image, its base and the port.
  void SetImage(const QString& path);
  /// The base address field, as typed.
  void SetBase(const QString& base);
  /// Chooses a port of the list, or a device's own entry with its field's text.
  void ChoosePort(const assembly::PortSetting& port);
  /// Takes what the command line's words give (the image, the options, the
  /// port) as the first choices, and puts their notes in the log.
  void Begin(const assembly::WindowStart& start);

  /// The file dialog's filter: the patterns of the formats of a table
  /// (`assembly::ImagePatterns`, the program's own unless told).
  [[nodiscard]] static QString ImageFilter(const std::vector<std::string>& patterns = assembly::ImagePatterns());
  /// Whether a session runs, or has not yet ended.
  [[nodiscard]] bool Busy() const { return session_.Running() || !finished_; }
  /// The exit code of the last session.
  [[nodiscard]] int LastExitCode() const { return last_exit_code_; }

  /// The events of the runs, as the window takes them on its own thread.
  void PassStarted() override;
  void DotStored(unsigned dot, unsigned dots, unsigned lowest) override;
  void Halted(const QString& reason);
  void Halted(const std::string& reason) override { Halted(QString::fromStdString(reason)); }
  void LineTestStepped(const app::LineTestStep& step) override;
  void RunEnded(int exit_code) override;
  void SessionEnded(int exit_code) override;
  void Previewed(const assembly::ImagePreview& preview) override;
  /// Console text of a run: the bytes of a write, or a diagnostic line.
  void Output(const QByteArray& bytes, bool is_error);
  void Console(const std::string& bytes, bool is_error) override { Output(QByteArray::fromStdString(bytes), is_error); }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // What each row does, once it is made.
  void ConnectImageRow();
  void ConnectPortRow();
  void ConnectOptionsRow();
  void ConnectButtonsRow();
  /// Help: the usage, the devices' pictures, About.
  void AddHelpMenu();
  void AddKeys();

  void Start(assembly::WindowRun run);
  void PressNext();
  [[nodiscard]] assembly::Choices CurrentChoices() const;
  void ShowError(const QString& reason);
  /// Reads the chosen image with the chosen base for the image panel.
  void ShowImage();
  /// Program is offered only for an image that can be programmed.
  void ShowProgramState();
  void ShowInDialog(const QString& title, QWidget* content);
  /// Sets the progress bar to the model's pass.
  void ShowProgress();

  void SetRunning(bool running);
  void ChooseImage();
  void RememberImage(const QString& path);
  void LoadSettings(const std::optional<std::string>& environment_port);
  void SaveSettings();

  QSettings& settings_;
  assembly::SessionModel model_;
  assembly::WindowSession session_;
  ImageRow* image_row_ = nullptr;
  ImagePanel* image_panel_ = nullptr;
  PortRow* port_row_ = nullptr;
  OptionsRow* options_row_ = nullptr;
  ButtonsRow* buttons_row_ = nullptr;
  QProgressBar* progress_ = nullptr;
  LineTestView* line_test_view_ = nullptr;
  LogPane* log_ = nullptr;
  QMessageBox* message_ = nullptr;
  /// Looks for changes of the chosen image, which is then read again.
  QFileSystemWatcher* image_watch_ = nullptr;

  bool finished_ = true;
  bool running_ = false;
  /// A watch's run has ended: the next console text begins another.
  bool run_ended_in_watch_ = false;
  QElapsedTimer clock_;
  int last_exit_code_ = 0;
};

}  // namespace emuload::gui
