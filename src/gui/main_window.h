#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>
#include <optional>
#include <string>

#include "app/run_events.h"
#include "assembly/session_model.h"
#include "assembly/window_session.h"
#include "gui/image_panel.h"
#include "gui/line_test_view.h"
#include "gui/port_box.h"

class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QFormLayout;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSettings;
class QVBoxLayout;

namespace emuload::gui {

/// The window: the image, the port and the options, the three runs, the
/// line test's lamps with its Next button, a progress bar that follows the
/// pass, and the console text in a log pane, exactly as the command line
/// prints it. It shows what its session model says; runs go off the
/// interface thread; Stop ends one as Ctrl-C.
class MainWindow final : public QMainWindow, public assembly::WindowSession::View {
  Q_OBJECT

 public:
  /// The choices are kept in `settings` between sessions; the ports come
  /// from `ports`; `environment_port` is EMULOAD_PORT, the port to start
  /// with when none is remembered.
  explicit MainWindow(QSettings& settings, assembly::PortFinder ports = assembly::PortFinder::OfThisMachine(),
                      const std::optional<std::string>& environment_port = std::nullopt);
  ~MainWindow() override;

  // For tests and the screenshot: the parts a person would use.
  void SetImage(const QString& path);
  /// The base address field, as typed.
  void SetBase(const QString& base);
  /// Chooses a port of the list, or a device's own entry with its field's text.
  void ChoosePort(const assembly::PortSetting& port);
  [[nodiscard]] QPushButton* ProgramButton() const { return program_; }
  [[nodiscard]] QPushButton* ResetButton() const { return reset_; }
  [[nodiscard]] QPushButton* LineTestButton() const { return line_test_; }
  [[nodiscard]] QPushButton* NextKeyButton() const { return next_; }
  [[nodiscard]] QPushButton* StopKey() const { return stop_; }
  [[nodiscard]] QCheckBox* SoundBox() const { return sound_; }
  [[nodiscard]] QLineEdit* BaseField() const { return base_; }
  /// What the base field was understood as, or why it cannot be used.
  [[nodiscard]] QLabel* BaseShown() const { return base_shown_; }
  /// The setting field of the chosen entry (a memory file, say).
  [[nodiscard]] QLineEdit* SettingField() const { return setting_; }
  [[nodiscard]] QCheckBox* WatchBox() const { return watch_; }
  /// The fill byte field, as -fill= takes it.
  [[nodiscard]] QLineEdit* FillField() const { return fill_; }
  [[nodiscard]] QProgressBar* Progress() const { return progress_; }
  [[nodiscard]] PortBox* Ports() const { return port_; }
  [[nodiscard]] QPushButton* RefreshPortsButton() const { return refresh_ports_; }
  /// Why Program is disabled, and the fix; hidden while it is enabled.
  [[nodiscard]] QLabel* ProgramReason() const { return program_reason_; }
  /// The file dialog's filter.
  [[nodiscard]] static QString ImageFilter();
  /// The console text of the session, byte for byte.
  [[nodiscard]] const QByteArray& LogBytes() const { return log_bytes_; }
  /// The log pane's text as a person sees it.
  [[nodiscard]] QString LogText() const;
  /// Lines the log pane keeps; older ones scroll away.
  [[nodiscard]] int LogLinesKept() const;
  /// The text of the last error message shown, empty for none.
  [[nodiscard]] QString LastError() const { return last_error_; }
  [[nodiscard]] bool Busy() const { return session_.Running() || !finished_; }
  [[nodiscard]] int LastExitCode() const { return last_exit_code_; }
  /// The image at a glance: its figures and the map of the board.
  [[nodiscard]] const ImagePanel& Image() const { return *image_panel_; }
  [[nodiscard]] ImagePanel& Image() { return *image_panel_; }
  /// The line test: its step, the board's latches and the connector.
  [[nodiscard]] const LineTestView& LineTest() const { return *line_test_view_; }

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
  // The window's rows, each built with its widgets.
  void AddImageRow(QFormLayout& choices);
  void AddPortRow(QFormLayout& choices);
  void AddOptionsRow(QFormLayout& choices);
  void AddButtonsRow(QVBoxLayout& layout);
  void AddProgressRow(QVBoxLayout& layout);
  void AddLog(QVBoxLayout& layout);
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
  /// A line of the log pane alone, not of the console text.
  void LogNote(const QString& line);

  void SetRunning(bool running);
  /// The setting field takes text only for an entry that has one.
  void ShowSettingField();
  void ChooseImage();
  void RememberImage(const QString& path);
  void LoadSettings(const std::optional<std::string>& environment_port);
  void SaveSettings();

  QSettings& settings_;
  assembly::SessionModel model_;
  assembly::WindowSession session_;
  QComboBox* image_ = nullptr;
  QLineEdit* base_ = nullptr;
  QLabel* base_shown_ = nullptr;
  PortBox* port_ = nullptr;
  QPushButton* refresh_ports_ = nullptr;
  QLineEdit* setting_ = nullptr;
  QCheckBox* slow_ = nullptr;
  QCheckBox* sound_ = nullptr;
  QCheckBox* watch_ = nullptr;
  QLineEdit* fill_ = nullptr;
  QPushButton* choose_ = nullptr;
  QPushButton* program_ = nullptr;
  QLabel* program_reason_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* line_test_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* stop_ = nullptr;
  QProgressBar* progress_ = nullptr;
  LineTestView* line_test_view_ = nullptr;
  ImagePanel* image_panel_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QMessageBox* message_ = nullptr;
  /// Looks for changes of the chosen image, which is then read again.
  QFileSystemWatcher* image_watch_ = nullptr;

  QByteArray log_bytes_;
  bool finished_ = true;
  bool running_ = false;
  /// A watch's run has ended: the next console text begins another.
  bool run_ended_in_watch_ = false;
  QElapsedTimer clock_;
  bool log_at_line_start_ = true;
  int last_exit_code_ = 0;
  QString last_error_;
};

}  // namespace emuload::gui
