#include "gui/options_row.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "gui/problem_style.h"

namespace emuload::gui {
namespace {

/// The fill field holds "0xFF" whole, with room for the frame and a cursor.
const QString kWidestFill = QStringLiteral("0xFFW");
constexpr int kFillFieldFrame = 12;

}  // namespace

OptionsRow::OptionsRow(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  slow_ = new QCheckBox(QStringLiteral("Slow (1 ms strobes)"));
  slow_->setObjectName(QStringLiteral("slow"));
  sound_ = new QCheckBox(QStringLiteral("Sound"));
  sound_->setObjectName(QStringLiteral("sound"));
  watch_ = new QCheckBox(QStringLiteral("Watch: program again when the file changes"));
  watch_->setObjectName(QStringLiteral("watch"));
  fill_ = new QLineEdit;
  fill_->setObjectName(QStringLiteral("fill"));
  fill_->setPlaceholderText(QStringLiteral("0x00"));
  fill_->setFixedWidth(fill_->fontMetrics().horizontalAdvance(kWidestFill) + kFillFieldFrame);
  fill_->setWhatsThis(QStringLiteral("-fill=: the byte at every board address that the image does not give"));
  row->addWidget(slow_);
  row->addWidget(sound_);
  row->addWidget(watch_);
  format_ = new QComboBox;
  format_->setObjectName(QStringLiteral("format"));
  format_->addItem(QStringLiteral("by its content"), QString());
  for (const assembly::FormatChoice& choice : assembly::FormatChoices()) {
    const QString word = QString::fromStdString(choice.Word);
    format_->addItem(word, word);
    format_->setItemData(format_->count() - 1, QString::fromStdString(choice.Tip), Qt::ToolTipRole);
  }
  format_->setToolTip(QStringLiteral("-format=: how the image is read; by its content unless told"));
  row->addWidget(new QLabel(QStringLiteral("Fill:")));
  row->addWidget(fill_);
  row->addWidget(new QLabel(QStringLiteral("Format:")));
  row->addWidget(format_);
  row->addStretch();
}

QString OptionsRow::FormatWord() const { return format_->currentData().toString(); }

bool OptionsRow::ChooseFormat(const QString& word) {
  const int index = format_->findData(word.toLower());
  if (index < 0) {
    return false;
  }
  format_->setCurrentIndex(index);
  return true;
}

void OptionsRow::ShowFill(const assembly::FillField& fill) {
  fill_->setStyleSheet(fill.Value ? QString() : QString::fromLatin1(kProblemStyle));
  fill_->setToolTip(QString::fromStdString(fill.Shown));
}

void OptionsRow::SetRunning(bool running) {
  for (QWidget* widget : {static_cast<QWidget*>(slow_), static_cast<QWidget*>(sound_), static_cast<QWidget*>(watch_),
                          static_cast<QWidget*>(fill_), static_cast<QWidget*>(format_)}) {
    widget->setEnabled(!running);
  }
}

}  // namespace emuload::gui
