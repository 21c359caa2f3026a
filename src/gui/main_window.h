#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>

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
  /// The choices are kept in `settings` between sessions.
  explicit MainWindow(QSettings& settings);
  ~MainWindow() override;

  /// The simulated board's entry in the port list.
  static constexpr const char* kSimulatedBoard = "Simulated board";

  // For tests and the screenshot: the parts a person would use.
  void SetImage(const QString& path);
  void SelectSimulatedBoard(const QString& memory_file);
  [[nodiscard]] QPushButton* ProgramButton() const { return program_; }
  [[nodiscard]] QPushButton* ResetButton() const { return reset_; }
  [[nodiscard]] QPushButton* LineTestButton() const { return line_test_; }
  [[nodiscard]] QPushButton* NextKeyButton() const { return next_; }
  [[nodiscard]] QPushButton* StopButton() const { return stop_; }
  [[nodiscard]] QCheckBox* SoundBox() const { return sound_; }
  [[nodiscard]] QCheckBox* WatchBox() const { return watch_; }
  [[nodiscard]] QProgressBar* Progress() const { return progress_; }
  /// The console text of the session, byte for byte.
  [[nodiscard]] const QByteArray& LogBytes() const { return log_bytes_; }
  /// The text of the last error message shown, empty for none.
  [[nodiscard]] QString LastError() const { return last_error_; }
  [[nodiscard]] bool Busy() const { return session_.Running() || !finished_; }
  [[nodiscard]] int LastExitCode() const { return last_exit_code_; }
  /// Lamps lit, D0-D7 then nSTROBE, nAUTOFD, nINIT, nSELECTIN.
  [[nodiscard]] std::array<bool, 12> Lamps() const;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Run { Program, Reset, LineTest };
  void Start(Run run);
  void Output(const QByteArray& bytes, bool is_error);
  void KeyAwaited();
  void Finished(int code);
  void ShowLamps();
  void SetRunning(bool running);
  void ChooseImage();
  void RememberImage(const QString& path);
  [[nodiscard]] QString PortSetting() const;
  void LoadSettings();
  void SaveSettings();

  QSettings& settings_;
  RunSession session_;
  QComboBox* image_ = nullptr;
  QComboBox* port_ = nullptr;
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
  QLabel* step_ = nullptr;
  std::array<QLabel*, 12> lamps_{};
  QPlainTextEdit* log_ = nullptr;
  QMessageBox* message_ = nullptr;

  QByteArray log_bytes_;
  QByteArray run_output_;   ///< this run's console text
  QByteArray step_output_;  ///< the line test's text since the last key
  QStringList run_errors_;  ///< this run's diagnostics
  bool in_pass_ = false;
  bool finished_ = true;
  bool line_test_running_ = false;
  int last_exit_code_ = 0;
  QString last_error_;
};

}  // namespace emuload::gui
