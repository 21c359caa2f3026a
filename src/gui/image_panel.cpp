#include "gui/image_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "gui/elided_label.h"

namespace emuload::gui {
namespace {

/// The map is a strip of cells, 128 wide and 4 high.
constexpr int kColumns = 128;
constexpr int kCellWidth = 4;
constexpr int kCellHeight = 7;
/// The figures shown on one line of the panel; the rest go on the next.
constexpr int kFiguresPerLine = 3;
/// The panel's lines of text, whatever it shows: the rows below keep their place.
constexpr int kTextLines = 3;

/// The figures, three a line, each kept whole: a line breaks between
/// figures, never inside one ("crc32: 1A2B3C4D").
QString FiguresText(const QStringList& figures) {
  QString text;
  for (int i = 0; i < figures.size(); ++i) {
    if (i > 0) {
      text += i % kFiguresPerLine == 0 ? QStringLiteral("\n") : QStringLiteral("    ");
    }
    QString figure = figures[i];
    const qsizetype colon = figure.indexOf(QStringLiteral(": "));
    if (colon >= 0) {
      figure[colon + 1] = QChar::Nbsp;
    }
    text += figure;
  }
  return text;
}

}  // namespace

/// The board's 8 KB as a grid of cells, address 0 at the top left.
class MemoryMap final : public QWidget {
 public:
  MemoryMap(const ImagePanel::Cells& filled, const ImagePanel::Cells& stored) : filled_(filled), stored_(stored) {
    constexpr int kRows = static_cast<int>(ImagePanel::kCells) / kColumns;
    setFixedSize(kColumns * kCellWidth + 1, kRows * kCellHeight + 1);
    setToolTip(QStringLiteral("The board's 8 KB, %1 bytes a cell, board address 0 at the top left: blue cells hold the "
                              "image's bytes, grey ones the fill value 0x00; green and light grey are stored")
                   .arg(ImagePanel::kBytesPerCell));
  }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    for (std::size_t cell = 0; cell < ImagePanel::kCells; ++cell) {
      const int x = static_cast<int>(cell % kColumns) * kCellWidth;
      const int y = static_cast<int>(cell / kColumns) * kCellHeight;
      QColor color;
      if (filled_[cell]) {
        color = stored_[cell] ? QColor(0x3c, 0xb0, 0x4a) : QColor(0x35, 0x6f, 0xc8);
      } else {
        color = stored_[cell] ? QColor(0xd8, 0xd8, 0xd8) : QColor(0x70, 0x70, 0x70);
      }
      painter.fillRect(x, y, kCellWidth - 1, kCellHeight - 1, color);
    }
  }

 private:
  const ImagePanel::Cells& filled_;
  const ImagePanel::Cells& stored_;
};

ImagePanel::ImagePanel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  map_ = new MemoryMap(filled_, stored_);
  layout->addWidget(map_);
  auto* below = new QHBoxLayout;
  text_ = new ElidedLabel(kTextLines);
  text_->setObjectName(QStringLiteral("imageText"));
  take_base_ = new QPushButton;
  take_base_->hide();
  below->addWidget(text_, 1);
  below->addWidget(take_base_);
  layout->addLayout(below);
  connect(take_base_, &QPushButton::clicked, this, [this] {
    if (suggested_base_) {
      emit BaseChosen(suggested_base_text_);
    }
  });
  Refresh();
}

void ImagePanel::Show(const assembly::ImagePreview& preview) {
  figures_.clear();
  stored_.reset();
  filled_.reset();
  for (const std::string& line : preview.Figures) {
    figures_.append(QString::fromStdString(line));
  }
  refusal_ = QString::fromStdString(preview.Refusal);
  suggested_base_ = preview.SuggestedBase;
  suggested_base_text_ = QString::fromStdString(preview.SuggestedBaseText);
  for (const auto& [first, last] : preview.Filled) {
    for (std::size_t cell = first / kBytesPerCell; cell <= last / kBytesPerCell && cell < kCells; ++cell) {
      filled_.set(cell);
    }
  }
  pending_ = false;
  Refresh();
}

void ImagePanel::ShowPending(const QString& path) {
  figures_.clear();
  refusal_.clear();
  suggested_base_.reset();
  filled_.reset();
  stored_.reset();
  pending_ = !path.isEmpty();
  Refresh();
}

void ImagePanel::PassAt(unsigned lowest) {
  stored_.reset();
  for (std::size_t cell = lowest / kBytesPerCell; cell < kCells; ++cell) {
    stored_.set(cell);
  }
  map_->update();
}

void ImagePanel::Refresh() {
  if (!refusal_.isEmpty()) {
    text_->SetFullText(QStringLiteral("Refused: ") + refusal_);
  } else if (pending_) {
    text_->SetFullText(QStringLiteral("Reading the image..."));
  } else if (figures_.isEmpty()) {
    text_->SetFullText(QStringLiteral("No image chosen"));
  } else {
    text_->SetFullText(FiguresText(figures_));
  }
  take_base_->setVisible(suggested_base_.has_value());
  if (suggested_base_) {
    take_base_->setText(QStringLiteral("Use base %1").arg(suggested_base_text_));
  }
  map_->update();
}

}  // namespace emuload::gui
