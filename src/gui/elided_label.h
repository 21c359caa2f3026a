#pragma once

#include <QLabel>
#include <QString>

namespace emuload::gui {

/// A label of a fixed number of lines whose text, however long, never moves
/// the rows around it: each line is cut with "..." to the label's width, and
/// the whole text is its tooltip. Its width is what its row gives it.
class ElidedLabel final : public QLabel {
 public:
  /// At most `lines` lines are shown; `width_text` is the text whose width
  /// the label always has (nothing for a label that takes what is left).
  explicit ElidedLabel(int lines = 1, const QString& width_text = QString(), QWidget* parent = nullptr);

  /// Shows `text` (its lines cut to the width), the whole of it as the tooltip.
  void SetFullText(const QString& text);
  /// Whether a line of the text is cut at the label's width, or a line left out.
  [[nodiscard]] bool Cut() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  [[nodiscard]] int LinesHeight() const;

  int lines_;
  QString width_text_;
};

}  // namespace emuload::gui
