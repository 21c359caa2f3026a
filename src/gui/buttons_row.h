#pragma once

#include <QWidget>

#include "assembly/session_model.h"
#include "gui/elided_label.h"

class QPushButton;

namespace emuload::gui {

/// The buttons row: Program with the reason it waits, Reset, Line test,
/// Next (the line test's key) and Stop.
class ButtonsRow final : public QWidget {
  Q_OBJECT

 public:
  explicit ButtonsRow(QWidget* parent = nullptr);

  [[nodiscard]] QPushButton* ProgramButton() const { return program_; }
  /// Why Program is disabled, and the fix; hidden while it is enabled.
  [[nodiscard]] ElidedLabel* ProgramReason() const { return program_reason_; }
  [[nodiscard]] QPushButton* ResetButton() const { return reset_; }
  [[nodiscard]] QPushButton* LineTestButton() const { return line_test_; }
  [[nodiscard]] QPushButton* NextButton() const { return next_; }
  [[nodiscard]] QPushButton* StopButton() const { return stop_; }

  /// Program is offered only for an image that can be programmed, and
  /// never during a run.
  void ShowProgramState(const assembly::ProgramBlock& block, bool running);
  /// Starts a run only while none is going on; Stop only during one; Next
  /// waits for the line test's step.
  void SetRunning(bool running);

 private:
  QPushButton* program_ = nullptr;
  ElidedLabel* program_reason_ = nullptr;
  QPushButton* reset_ = nullptr;
  QPushButton* line_test_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* stop_ = nullptr;
};

}  // namespace emuload::gui
