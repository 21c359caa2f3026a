#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <bitset>
#include <cstdint>
#include <optional>

#include "assembly/session_model.h"
#include "gui/elided_label.h"

class QPushButton;

namespace emuload::gui {

class MemoryMap;

/// The image at a glance: what `-info` says of it (format, ranges, bytes,
/// CRC-32, 16-bit sum), and a map of the board's 8 KB that shows which
/// addresses the image fills and which stay at the fill value; during a
/// pass the cells fill as the dots do. A refused image shows the reason and,
/// where another base loads it, offers that base.
class ImagePanel final : public QWidget {
  Q_OBJECT

 public:
  /// Cells of the map, each a run of board addresses.
  static constexpr std::size_t kCells = 512;
  static constexpr std::size_t kBytesPerCell = 8192 / kCells;
  using Cells = std::bitset<kCells>;

  explicit ImagePanel(QWidget* parent = nullptr);

  /// Shows what a programming run would load of an image.
  void Show(const assembly::ImagePreview& preview);
  /// Shows that the image at `path` is being read; an empty path, that none is chosen.
  void ShowPending(const QString& path);
  /// A pass has stored its bytes from the top down to board address `lowest`.
  void PassAt(unsigned lowest);

  /// The `-info` lines of the image shown; empty when there is none or it is refused.
  [[nodiscard]] const QStringList& Figures() const { return figures_; }
  /// Why the image cannot be programmed; empty when it can.
  [[nodiscard]] const QString& Refusal() const { return refusal_; }
  /// The base that loads a refused image, where one does.
  [[nodiscard]] std::optional<std::uint32_t> SuggestedBase() const { return suggested_base_; }
  /// The cells that hold a byte the image gives.
  [[nodiscard]] const Cells& Filled() const { return filled_; }
  /// The cells that the pass in progress has stored.
  [[nodiscard]] const Cells& Stored() const { return stored_; }
  /// Whether the image shown is still being read.
  [[nodiscard]] bool Pending() const { return pending_; }
  /// The figures or the refusal as the panel shows them, three lines at most.
  [[nodiscard]] ElidedLabel* Text() const { return text_; }
  /// The button that takes the suggested base.
  [[nodiscard]] QPushButton* TakeBaseButton() const { return take_base_; }

 signals:
  /// The user took the suggested base, given as the base field shows it.
  void BaseChosen(const QString& base);

 private:
  void Refresh();

  QStringList figures_;
  QString refusal_;
  std::optional<std::uint32_t> suggested_base_;
  QString suggested_base_text_;
  bool pending_ = false;
  Cells filled_;
  Cells stored_;
  ElidedLabel* text_ = nullptr;
  QPushButton* take_base_ = nullptr;
  MemoryMap* map_ = nullptr;
};

}  // namespace emuload::gui
