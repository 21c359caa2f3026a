/*
 * Paints its text itself, line by line, instead of leaving it to QLabel, and reports a size that
 * depends on the line count and the width text, never on the text shown. Cut splits and measures
 * as paintEvent does, so the two must change together.
 */
#include "gui/elided_label.h"

#include <QPainter>
#include <QStringList>
#include <QStyle>

namespace emuload::gui {

ElidedLabel::ElidedLabel(int lines, const QString& width_text, QWidget* parent)
    : QLabel(parent), lines_(lines), width_text_(width_text) {
  // Ignored makes the layout disregard the size hint's width, so a label without a width text
  // takes whatever room is left.
  setSizePolicy(width_text.isEmpty() ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Fixed);
  setTextFormat(Qt::PlainText);
}

void ElidedLabel::SetFullText(const QString& text) {
  setText(text);
  setToolTip(text);
}

bool ElidedLabel::Cut() const {
  const QStringList lines = text().split(QLatin1Char('\n'));
  // More lines than the label shows count as cut even when each one would fit the width.
  if (lines.size() > lines_) {
    return true;
  }
  const int width = contentsRect().width();
  for (const QString& line : lines) {
    if (fontMetrics().horizontalAdvance(line) > width) {
      return true;
    }
  }
  return false;
}

int ElidedLabel::LinesHeight() const {
  const QMargins margins = contentsMargins();
  return lines_ * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

QSize ElidedLabel::sizeHint() const {
  const QMargins margins = contentsMargins();
  // Two characters to spare: the digits of another value may be wider.
  const int width =
      width_text_.isEmpty() ? 0 : fontMetrics().horizontalAdvance(width_text_) + 2 * fontMetrics().averageCharWidth();
  return {width + margins.left() + margins.right(), LinesHeight()};
}

QSize ElidedLabel::minimumSizeHint() const { return {width_text_.isEmpty() ? 0 : sizeHint().width(), LinesHeight()}; }

void ElidedLabel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  const QRect area = contentsRect();
  const QStringList lines = text().split(QLatin1Char('\n'));
  const int spacing = fontMetrics().lineSpacing();
  // Lines past the limit are not drawn; an empty text still splits into one empty line, which
  // draws nothing.
  for (int i = 0; i < lines.size() && i < lines_; ++i) {
    const QString shown = fontMetrics().elidedText(lines[i], Qt::ElideRight, area.width());
    const QRect line(area.left(), area.top() + i * spacing, area.width(), spacing);
    style()->drawItemText(&painter, line, Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(), shown,
                          foregroundRole());
  }
}

}  // namespace emuload::gui
