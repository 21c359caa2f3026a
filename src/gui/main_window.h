#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <optional>

#include "app/run_events.h"
#include "gui/image_panel.h"
#include "gui/line_test_view.h"
#include "gui/port_box.h"
#include "gui/run_session.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSettings;

namespace emuload::gui {

/// The window: the image, the port and the options, the three runs, the
/// line test's lamps with its Next button, a progress bar that follows the
/// pass, and the console text in a log pane, exactly as the command line
/// prints it. Runs go off the interface thread; Stop ends one as Ctrl-C.
class MainWindow final : public QMainWindow {
  Q_OBJECT

 public:
  /// The choices are kept in `settings` between sessions; the ports come from `ports`.
  explicit MainWindow(QSettings& settings, PortFinder ports = PortFinder::OfThisMachine());
  ~MainWindow() override;

  /// The simulated board's entry in the port list.
  static constexpr const char* kSimulatedBoard = PortBox::kSimulatedBoard;

  // For tests and the screenshot: the parts a person would use.
  void SetImage(const QString& path);
  /// The base address field, as typed.
  void SetBase(const QString& base);
  void SelectSimulatedBoard(const QString& memory_file);
  [[nodiscard]] QPushButton* ProgramButton() const { return program_; }
  [[nodiscard]] QPushButton* ResetButton() const { return reset_; }
  [[nodiscard]] QPushButton* LineTestButton() const { return line_test_; }
  [[nodiscard]] QPushButton* NextKeyButton() const { return next_; }
  [[nodiscard]] QPushButton* StopKey() const { return stop_; }
  [[nodiscard]] QCheckBox* SoundBox() const { return sound_; }
  [[nodiscard]] QLineEdit* BaseField() const { return base_; }
  [[nodiscard]] QCheckBox* WatchBox() const { return watch_; }
  [[nodiscard]] QProgressBar* Progress() const { return progress_; }
  [[nodiscard]] PortBox* Ports() const { return port_; }
  [[nodiscard]] QPushButton* RefreshPortsButton() const { return refresh_ports_; }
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
  void PassStarted();
  void DotStored(unsigned dot, unsigned dots, unsigned lowest);
  void Halted(const QString& reason);
  void LineTestStepped(const app::LineTestStep& step);
  void SessionEnded(int exit_code);
  /// Console text of a run: the bytes of a write, or a diagnostic line.
  void Output(const QByteArray& bytes, bool is_error);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  /// Hands the run's events over to the window's thread.
  class QueuedEvents final : public RunSession::Events {
   public:
    explicit QueuedEvents(MainWindow& window) : window_(window) {}
    void PassStarted(unsigned bytes_read) override;
    void DotStored(unsigned dot, unsigned dots, unsigned lowest) override;
    void Halted(std::string_view reason) override;
    void LineTestStepped(const app::LineTestStep& step) override;
    void SessionEnded(int exit_code) override;

   private:
    MainWindow& window_;
  };

  void Start(app::RunKind run);
  void PressNext();
  /// The base address of the field, hexadecimal with or without "0x"; 0 when empty.
  [[nodiscard]] std::optional<std::uint32_t> BaseAddress() const;
  void ShowError(const QString& reason);
  /// Shows the chosen image with the chosen base in the image panel.
  void ShowImage();
  /// Help: the usage, the USB adapter's wiring, About.
  void AddHelpMenu();
  void ShowInDialog(const QString& title, QWidget* content);

  void SetRunning(bool running);
  void ChooseImage();
  void RememberImage(const QString& path);
  [[nodiscard]] QString PortSetting() const;
  void LoadSettings();
  void SaveSettings();

  QSettings& settings_;
  QueuedEvents events_{*this};
  RunSession session_;
  QComboBox* image_ = nullptr;
  QLineEdit* base_ = nullptr;
  PortBox* port_ = nullptr;
  QPushButton* refresh_ports_ = nullptr;
  QLineEdit* memory_ = nullptr;
  QCheckBox* slow_ = nullptr;
  QCheckBox* sound_ = nullptr;
  QCheckBox* watch_ = nullptr;
  QPushButton* program_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* line_test_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* stop_ = nullptr;
  QProgressBar* progress_ = nullptr;
  LineTestView* line_test_view_ = nullptr;
  ImagePanel* image_panel_ = nullptr;
  QPlainTextEdit* log_ = nullptr;
  QMessageBox* message_ = nullptr;

  QByteArray log_bytes_;
  QStringList run_errors_;  ///< this session's diagnostics
  QString halt_reason_;     ///< why the last run was halted, empty for none
  bool finished_ = true;
  bool slow_run_ = false;  ///< the run in progress asked for -slow
  QElapsedTimer pass_clock_;
  bool log_at_line_start_ = true;
  int last_exit_code_ = 0;
  QString last_error_;
};

}  // namespace emuload::gui
