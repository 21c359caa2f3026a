/*
 * Builds one row of buttons with a reason text after Program, and switches them on and off in two
 * halves. ShowProgramState sets Program and its reason, SetRunning the Reset, Line test, Next and
 * Stop buttons; neither touches the other's half, so a run's start or end needs both calls.
 */
#include "gui/buttons_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "gui/elided_label.h"
#include "gui/problem_style.h"

namespace emuload::gui {

ButtonsRow::ButtonsRow(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  program_ = new QPushButton(QStringLiteral("Program"));
  program_->setObjectName(QStringLiteral("program"));
  program_reason_ = new ElidedLabel;
  program_reason_->setObjectName(QStringLiteral("programReason"));
  program_reason_->setStyleSheet(QString::fromLatin1(kProblemStyle));
  reset_ = new QPushButton(QStringLiteral("Reset"));
  reset_->setObjectName(QStringLiteral("reset"));
  line_test_ = new QPushButton(QStringLiteral("Line test"));
  line_test_->setObjectName(QStringLiteral("lineTest"));
  next_ = new QPushButton(QStringLiteral("Next"));
  next_->setObjectName(QStringLiteral("next"));
  stop_ = new QPushButton(QStringLiteral("Stop"));
  stop_->setObjectName(QStringLiteral("stop"));
  row->addWidget(program_);
  row->addWidget(program_reason_, 1);
  for (QPushButton* button : {reset_, line_test_, next_, stop_}) {
    row->addWidget(button);
  }
}

void ButtonsRow::ShowProgramState(const assembly::ProgramBlock& block, bool running) {
  program_->setEnabled(!running && !block.Blocked());
  program_reason_->SetFullText(block.Blocked() ? QString::fromStdString(block.Text()) : QString());
  program_reason_->setVisible(block.Blocked() && !running);
}

void ButtonsRow::SetRunning(bool running) {
  reset_->setEnabled(!running);
  line_test_->setEnabled(!running);
  stop_->setEnabled(running);
  // Next is only turned off here: when a run begins it keeps the state it had, and enabling it is
  // left to the user of NextButton().
  if (!running) {
    next_->setEnabled(false);
  }
}

}  // namespace emuload::gui
