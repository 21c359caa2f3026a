#include "gui/line_test_view.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "link/connector.h"

namespace emuload::gui {
namespace {

/// Address lines that the state latch drives: A8 to A12.
constexpr unsigned kStateAddressLines = 5;
/// The first address line that the board has no wire for.
constexpr unsigned kFirstMissingAddressLine = 8 + kStateAddressLines;

constexpr std::array<const char*, LineTestView::kRows> kRowNames = {"Address latch", "State latch", "Data latch"};
constexpr std::array<std::array<const char*, LineTestView::kLampsPerRow>, LineTestView::kRows> kLampNames = {{
    {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7"},
    {"A8", "A9", "A10", "A11", "A12", "fixed", "WR", "WE"},
    {"D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7"},
}};
constexpr std::array<const char*, LineTestView::kConnectorLamps> kConnectorNames = {
    "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "STB", "AFD", "INI", "SLI"};

const char* const kLit = "background: #ffd23f; color: black; border: 1px solid #806000; padding: 3px";
const char* const kDark = "background: #3a3a3a; color: #c0c0c0; border: 1px solid #3a3a3a; padding: 3px";
const char* const kMarkedLit = "background: #ffd23f; color: black; border: 3px solid #d02020; padding: 1px";
const char* const kMarkedDark = "background: #3a3a3a; color: #ffffff; border: 3px solid #d02020; padding: 1px";
const char* const kSmallLit = "background: #ffd23f; color: black; font-size: 8pt; padding: 1px";
const char* const kSmallDark = "background: #505050; color: #c0c0c0; font-size: 8pt; padding: 1px";

LineTestView::RowLamps BitsOf(std::uint8_t value) {
  LineTestView::RowLamps lamps{};
  for (std::size_t bit = 0; bit < lamps.size(); ++bit) {
    lamps[bit] = ((value >> bit) & 1U) != 0;
  }
  return lamps;
}

QLabel* Lamp(const char* name, int width) {
  auto* lamp = new QLabel(QString::fromLatin1(name));
  lamp->setAlignment(Qt::AlignCenter);
  lamp->setMinimumWidth(width);
  return lamp;
}

}  // namespace

LineTestView::LineTestView(QWidget* parent) : QWidget(parent) {
  constexpr int kLampWidth = 48;
  constexpr int kSmallLampWidth = 30;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  step_text_ = new QLabel;
  QFont bold = step_text_->font();
  bold.setBold(true);
  step_text_->setFont(bold);
  layout->addWidget(step_text_);

  auto* latches = new QGroupBox(QStringLiteral("The board's latches"));
  auto* grid = new QGridLayout(latches);
  for (std::size_t row = 0; row < kRows; ++row) {
    grid->addWidget(new QLabel(QString::fromLatin1(kRowNames[row])), static_cast<int>(row), 0);
    for (std::size_t bit = 0; bit < kLampsPerRow; ++bit) {
      latch_lamps_[row][bit] = Lamp(kLampNames[row][bit], kLampWidth);
      grid->addWidget(latch_lamps_[row][bit], static_cast<int>(row), static_cast<int>(bit) + 1);
    }
  }
  layout->addWidget(latches);

  auto* connector = new QHBoxLayout;
  connector->addWidget(new QLabel(QStringLiteral("PC connector:")));
  for (std::size_t i = 0; i < kConnectorLamps; ++i) {
    connector_lamps_[i] = Lamp(kConnectorNames[i], kSmallLampWidth);
    connector->addWidget(connector_lamps_[i]);
  }
  connector->addStretch();
  layout->addLayout(connector);
  Paint();
}

void LineTestView::Show(const std::optional<app::LineTestStep>& step) {
  step_ = step;
  heading_.clear();
  Paint();
}

void LineTestView::Finish(const QString& heading) {
  // The board is back in read mode: nothing latched, no line under test.
  step_.reset();
  heading_ = heading;
  Paint();
}

QString LineTestView::StepText() const {
  if (!step_) {
    return heading_;
  }
  QString text = QStringLiteral("step %1 of %2: %3 line %4%5")
                     .arg(step_->Number)
                     .arg(app::kLineTestSteps)
                     .arg(step_->AddressLine ? QStringLiteral("address") : QStringLiteral("data"))
                     .arg(step_->AddressLine ? QStringLiteral("A") : QStringLiteral("D"))
                     .arg(step_->Line);
  if (step_->AddressLine && step_->Line >= kFirstMissingAddressLine) {
    text += QStringLiteral(" (the board has no such line: nothing should be high)");
  }
  return text;
}

LineTestView::RowLamps LineTestView::Lamps(Row row) const {
  if (!step_) {
    return {};
  }
  switch (row) {
    case Row::Address:
      return BitsOf(step_->Latched.Address);
    case Row::State:
      return BitsOf(step_->Latched.State);
    case Row::Data:
      return BitsOf(step_->Latched.Data);
  }
  return {};
}

std::optional<std::pair<LineTestView::Row, std::size_t>> LineTestView::Marked() const {
  if (!step_) {
    return std::nullopt;
  }
  if (!step_->AddressLine) {
    return std::pair{Row::Data, std::size_t{step_->Line}};
  }
  if (step_->Line < kLampsPerRow) {
    return std::pair{Row::Address, std::size_t{step_->Line}};
  }
  if (step_->Line < kFirstMissingAddressLine) {
    return std::pair{Row::State, std::size_t{step_->Line - kLampsPerRow}};
  }
  return std::nullopt;
}

std::array<bool, LineTestView::kConnectorLamps> LineTestView::ConnectorLamps() const {
  std::array<bool, kConnectorLamps> lit{};
  if (!step_) {
    return lit;
  }
  const RowLamps data = BitsOf(step_->DataLines);
  std::copy(data.begin(), data.end(), lit.begin());
  const link::ControlLines control = link::ConnectorLevels(step_->ControlRegister);
  const std::array<bool, 4> control_lamps = {control.nStrobe, control.nAutoFd, control.nInit, control.nSelectIn};
  std::copy(control_lamps.begin(), control_lamps.end(), lit.begin() + kLampsPerRow);
  return lit;
}

void LineTestView::Paint() {
  step_text_->setText(step_ || !heading_.isEmpty()
                          ? StepText()
                          : QStringLiteral("Line test: press Line test, then Next (or Space) for each step"));
  const auto marked = Marked();
  for (std::size_t row = 0; row < kRows; ++row) {
    const RowLamps lit = Lamps(static_cast<Row>(row));
    for (std::size_t bit = 0; bit < kLampsPerRow; ++bit) {
      const bool is_marked = marked && marked->first == static_cast<Row>(row) && marked->second == bit;
      const char* style = is_marked ? (lit[bit] ? kMarkedLit : kMarkedDark) : (lit[bit] ? kLit : kDark);
      latch_lamps_[row][bit]->setStyleSheet(QString::fromLatin1(style));
    }
  }
  const std::array<bool, kConnectorLamps> connector = ConnectorLamps();
  for (std::size_t i = 0; i < kConnectorLamps; ++i) {
    connector_lamps_[i]->setStyleSheet(QString::fromLatin1(connector[i] ? kSmallLit : kSmallDark));
  }
}

}  // namespace emuload::gui
