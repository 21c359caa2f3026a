#include "gui/image_row.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "gui/elided_label.h"
#include "gui/problem_style.h"

namespace emuload::gui {
namespace {

/// Wide enough for "0xFFFFFFFF".
constexpr int kBaseFieldWidth = 110;
/// Room for a path at the window's first size.
constexpr int kImageLength = 40;

}  // namespace

ImageRow::ImageRow(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  image_ = new QComboBox;
  image_->setObjectName(QStringLiteral("image"));
  image_->setEditable(true);
  image_->setMinimumContentsLength(kImageLength);
  image_->setToolTip(QString::fromStdString(assembly::ImageFieldTip()));
  choose_ = new QPushButton(QStringLiteral("Choose..."));
  choose_->setObjectName(QStringLiteral("choose"));
  base_ = new QLineEdit;
  base_->setObjectName(QStringLiteral("base"));
  base_->setPlaceholderText(QStringLiteral("0x0000"));
  base_->setMaximumWidth(kBaseFieldWidth);
  base_->setMinimumWidth(kBaseFieldWidth);
  base_->setToolTip(
      QStringLiteral("Base: the image address that lands at board address 0, as -base= takes it: hexadecimal after "
                     "0x (0xE000 for a ROM at 0xE000-0xFFFF), else decimal; remembered with the image"));
  // As wide as the base's reading takes for a base of four digits, which it
  // is never narrower than; a longer one is cut, whole in its tooltip.
  base_shown_ = new ElidedLabel(1, QStringLiteral("board address 0 is image address 0xE000"));
  base_shown_->setObjectName(QStringLiteral("baseShown"));
  row->addWidget(image_, 1);
  row->addWidget(choose_);
  row->addWidget(new QLabel(QStringLiteral("Base:")));
  row->addWidget(base_);
  row->addWidget(base_shown_);
}

void ImageRow::ShowBase(const assembly::BaseField& base) {
  base_shown_->SetFullText(QString::fromStdString(base.Shown));
  base_shown_->setStyleSheet(base.Value ? QString() : QString::fromLatin1(kProblemStyle));
}

}  // namespace emuload::gui
