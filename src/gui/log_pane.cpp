#include "gui/log_pane.h"

#include <QFontDatabase>

namespace emuload::gui {
namespace {

/// Lines kept in the log pane; older ones scroll away.
constexpr int kLogLines = 5000;
/// Console bytes kept for `Bytes`.
constexpr qsizetype kLogBytes = qsizetype{1} << 20;
constexpr int kLogHeight = 220;

/// The console text as the log pane shows it: line ends without their CR,
/// the bell unseen, file names in UTF-8 as the system spells them.
QString Shown(const QByteArray& bytes) {
  QByteArray text = bytes;
  text.replace('\r', QByteArray());
  text.replace('\a', QByteArray());
  return QString::fromUtf8(text);
}

}  // namespace

LogPane::LogPane(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QStringLiteral("log"));
  setReadOnly(true);
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setMinimumHeight(kLogHeight);
  setMaximumBlockCount(kLogLines);
}

void LogPane::Note(const QString& line) {
  moveCursor(QTextCursor::End);
  insertPlainText((at_line_start_ ? QString() : QStringLiteral("\n")) + line + QStringLiteral("\n"));
  at_line_start_ = true;
  ensureCursorVisible();
}

void LogPane::Output(const QByteArray& bytes, bool is_error) {
  moveCursor(QTextCursor::End);
  if (is_error) {
    // A diagnostic is a line of its own, whatever the console text left open.
    Note(QString::fromUtf8(bytes));
    return;
  }
  bytes_ += bytes;
  if (bytes_.size() > kLogBytes) {
    bytes_.remove(0, bytes_.size() - kLogBytes / 2);  // an endless watch keeps its recent text
  }
  insertPlainText(Shown(bytes));
  if (!bytes.isEmpty()) {
    at_line_start_ = bytes.endsWith('\n');
  }
  ensureCursorVisible();
}

}  // namespace emuload::gui
