#include "gui/port_row.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace emuload::gui {
namespace {

/// Room beside a text field's own text: its frame and margins.
constexpr int kFieldMargin = 24;

}  // namespace

PortRow::PortRow(assembly::PortFinder finder, QWidget* parent)
    : QWidget(parent), ports_(new PortBox(std::move(finder))) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  ports_->setObjectName(QStringLiteral("ports"));
  refresh_ = new QPushButton(QStringLiteral("Refresh"));
  refresh_->setObjectName(QStringLiteral("refreshPorts"));
  refresh_->setToolTip(QStringLiteral("Look for the ports again"));
  // The field of the entries that take a setting, each placeholder read
  // whole at the window's first size.
  setting_ = new QLineEdit;
  setting_->setObjectName(QStringLiteral("portSetting"));
  int widest = 0;
  for (const QString& hint : ports_->SettingHints()) {
    widest = std::max(widest, setting_->fontMetrics().horizontalAdvance(hint));
    if (setting_->placeholderText().isEmpty()) {
      setting_->setPlaceholderText(hint);
    }
  }
  setting_->setMinimumWidth(widest + kFieldMargin);
  row->addWidget(ports_, 1);
  row->addWidget(refresh_);
  row->addWidget(setting_, 1);

  connect(ports_, &QComboBox::currentTextChanged, this, [this](const QString& /*text*/) { ShowSettingField(); });
  connect(refresh_, &QPushButton::clicked, ports_, &PortBox::Refresh);
}

void PortRow::Choose(const assembly::PortSetting& port) {
  if (!port.Port.empty()) {
    ports_->Choose(QString::fromStdString(port.Port));
  }
  setting_->setText(QString::fromStdString(port.Setting));
}

assembly::PortSetting PortRow::Chosen() const {
  return {ports_->ChosenValue().toStdString(), setting_->text().toStdString()};
}

void PortRow::SetRunning(bool running) {
  running_ = running;
  ports_->setEnabled(!running);
  refresh_->setEnabled(!running);
  ShowSettingField();
}

void PortRow::ShowSettingField() {
  const QString hint = ports_->ChosenSettingHint();
  if (!hint.isEmpty()) {
    setting_->setPlaceholderText(hint);
  }
  setting_->setEnabled(!running_ && !hint.isEmpty());
}

}  // namespace emuload::gui
