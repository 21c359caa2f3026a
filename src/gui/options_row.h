#pragma once

#include <QWidget>

#include "assembly/session_model.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace emuload::gui {

/// The options row: Slow, Sound and Watch, and the fill byte, as -slow,
/// -nosound, -watch and -fill= take them.
class OptionsRow final : public QWidget {
  Q_OBJECT

 public:
  explicit OptionsRow(QWidget* parent = nullptr);

  [[nodiscard]] QCheckBox* SlowBox() const { return slow_; }
  [[nodiscard]] QCheckBox* SoundBox() const { return sound_; }
  [[nodiscard]] QCheckBox* WatchBox() const { return watch_; }
  /// The fill byte field, as -fill= takes it.
  [[nodiscard]] QLineEdit* FillField() const { return fill_; }
  /// The format the image is read as, as -format= takes it: its content
  /// first, then each word of the table of formats.
  [[nodiscard]] QComboBox* FormatBox() const { return format_; }
  /// The -format= word chosen; empty: by its content.
  [[nodiscard]] QString FormatWord() const;
  /// Chooses the format of the -format= word `word` (any case); false for
  /// a word that is none.
  bool ChooseFormat(const QString& word);

  /// Shows what the model read of the fill field.
  void ShowFill(const assembly::FillField& fill);
  /// Takes changes while no run is going on.
  void SetRunning(bool running);

 private:
  QCheckBox* slow_ = nullptr;
  QCheckBox* sound_ = nullptr;
  QCheckBox* watch_ = nullptr;
  QLineEdit* fill_ = nullptr;
  QComboBox* format_ = nullptr;
};

}  // namespace emuload::gui
