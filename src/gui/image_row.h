#pragma once

#include <QWidget>

#include "assembly/session_model.h"
#include "gui/elided_label.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace emuload::gui {

/// The image row: the image file (typed, chosen from the recent ones, or
/// picked with Choose...), and the base, with what the base field was
/// understood as beside it.
class ImageRow final : public QWidget {
  Q_OBJECT

 public:
  explicit ImageRow(QWidget* parent = nullptr);

  /// The image file, editable, with the recent files in its list.
  [[nodiscard]] QComboBox* Image() const { return image_; }
  [[nodiscard]] QPushButton* ChooseButton() const { return choose_; }
  /// The base address field, as typed.
  [[nodiscard]] QLineEdit* BaseField() const { return base_; }
  /// What the base field was understood as, or why it cannot be used.
  [[nodiscard]] ElidedLabel* BaseShown() const { return base_shown_; }

  /// Shows what the model read of the base field.
  void ShowBase(const assembly::BaseField& base);

 private:
  QComboBox* image_ = nullptr;
  QPushButton* choose_ = nullptr;
  QLineEdit* base_ = nullptr;
  ElidedLabel* base_shown_ = nullptr;
};

}  // namespace emuload::gui
