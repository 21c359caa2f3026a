#pragma once

#include <QWidget>

#include "assembly/session_model.h"
#include "gui/port_box.h"

class QLineEdit;
class QPushButton;

namespace emuload::gui {

/// The port row: the port box, Refresh, and the setting field of an entry
/// that takes one (a device's own entry, which the model says), enabled
/// only while such an entry is chosen.
class PortRow final : public QWidget {
  Q_OBJECT

 public:
  explicit PortRow(assembly::PortFinder finder, QWidget* parent = nullptr);

  [[nodiscard]] PortBox* Ports() const { return ports_; }
  [[nodiscard]] QPushButton* RefreshButton() const { return refresh_; }
  /// The chosen entry's setting field.
  [[nodiscard]] QLineEdit* SettingField() const { return setting_; }

  /// Chooses a port of the list, or a device's own entry with its field's text.
  void Choose(const assembly::PortSetting& port);
  /// The chosen entry and its field's text.
  [[nodiscard]] assembly::PortSetting Chosen() const;
  /// Takes changes while no run is going on; the field only for an entry that has one.
  void SetRunning(bool running);

 private:
  void ShowSettingField();

  PortBox* ports_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QLineEdit* setting_ = nullptr;
  bool running_ = false;
};

}  // namespace emuload::gui
