#include "gui/image_panel.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "app/info_run.h"
#include "image/hex_text.h"
#include "image/loader.h"

namespace emuload::gui {
namespace {

/// The largest file the panel reads: more than any decoder takes.
constexpr qint64 kMaxFileBytes = qint64{64} << 20;
/// The map is a strip of cells, 128 wide and 4 high.
constexpr int kColumns = 128;
constexpr int kCellWidth = 4;
constexpr int kCellHeight = 7;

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
  text_ = new QLabel;
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_->setWordWrap(true);
  take_base_ = new QPushButton;
  take_base_->hide();
  below->addWidget(text_, 1);
  below->addWidget(take_base_);
  layout->addLayout(below);
  connect(take_base_, &QPushButton::clicked, this, [this] {
    if (suggested_base_) {
      emit BaseChosen(*suggested_base_);
    }
  });
  Refresh();
}

void ImagePanel::Show(const QString& path, std::uint32_t base) {
  figures_.clear();
  refusal_.clear();
  suggested_base_.reset();
  filled_.reset();
  stored_.reset();
  if (!path.isEmpty()) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      refusal_ = QStringLiteral("can't open file: %1").arg(file.errorString());
    } else {
      const QByteArray bytes = file.read(kMaxFileBytes);
      const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                               static_cast<std::size_t>(bytes.size()));
      const Result<image::LoadedImage, image::Refusal> loaded = image::LoadImage(span, base);
      if (loaded) {
        for (const std::string& line : app::InfoLines(*loaded)) {
          figures_.append(QString::fromStdString(line));
        }
        for (const std::string& warning : loaded->Warnings) {
          figures_.append(QStringLiteral("warning: ") + QString::fromStdString(warning));
        }
        // The ranges are image addresses: base + k is board address k.
        const std::uint64_t top = std::uint64_t{base} + image::kImageBytes - 1;
        for (const image::AddressRange& range : loaded->Ranges) {
          for (std::uint64_t address = std::max<std::uint64_t>(range.First, base); address <= std::min(range.Last, top);
               ++address) {
            filled_.set((address - base) / kBytesPerCell);
          }
        }
      } else {
        refusal_ = QString::fromStdString(image::RefusalText(loaded.Error()));
        suggested_base_ = loaded.Error().SuggestedBase;
      }
    }
  }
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
    text_->setText(QStringLiteral("Refused: ") + refusal_);
  } else if (figures_.isEmpty()) {
    text_->setText(QStringLiteral("No image chosen"));
  } else {
    text_->setText(figures_.join(QStringLiteral("    ")));
  }
  take_base_->setVisible(suggested_base_.has_value());
  if (suggested_base_) {
    take_base_->setText(
        QStringLiteral("Use base %1").arg(QString::fromStdString(image::AddressText(*suggested_base_))));
  }
  map_->update();
}

}  // namespace emuload::gui
