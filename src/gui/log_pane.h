#pragma once

#include <QByteArray>
#include <QPlainTextEdit>
#include <QString>

namespace emuload::gui {

/// The log: the console text of the session exactly as the command line
/// prints it, each diagnostic on a line of its own, and the window's own
/// notes (the separators between runs) on lines apart.
class LogPane final : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LogPane(QWidget* parent = nullptr);

  /// Console text of a run: the bytes of a write (kept for `Bytes`), or a
  /// diagnostic line.
  void Output(const QByteArray& bytes, bool is_error);
  /// A line of the log pane alone, not of the console text.
  void Note(const QString& line);

  /// The console text of the session, byte for byte.
  [[nodiscard]] const QByteArray& Bytes() const { return bytes_; }
  /// The log pane's text as a person sees it.
  [[nodiscard]] QString Text() const { return toPlainText(); }
  /// Lines the log pane keeps; older ones scroll away.
  [[nodiscard]] int LinesKept() const { return maximumBlockCount(); }

 private:
  QByteArray bytes_;
  bool at_line_start_ = true;
};

}  // namespace emuload::gui
