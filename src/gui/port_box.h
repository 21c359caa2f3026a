#pragma once

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "assembly/session_model.h"

namespace emuload::gui {

/// The port choice: the entries of the session model's list, each port with
/// what it is and whether it can be opened now (the fix in its tooltip), a
/// device's own entry by its words. A chosen port that is not there (a
/// remembered adapter unplugged) stays listed as absent, so it is neither
/// lost nor silently replaced.
class PortBox final : public QComboBox {
  Q_OBJECT

 public:
  explicit PortBox(assembly::PortFinder finder, QWidget* parent = nullptr);

  /// Lists the ports again, keeping the choice.
  void Refresh();
  /// Lists the ports again when the machine's ports have changed (a port
  /// of any device come or gone, or its access changed).
  void Rescan();
  /// Chooses the entry of `value` (`assembly::PortItem::Value`), listing it
  /// as absent when it is not there.
  void Choose(const QString& value);

  /// The value of the chosen entry.
  [[nodiscard]] QString ChosenValue() const;
  /// What the chosen entry's setting field takes; empty when it has none.
  [[nodiscard]] QString ChosenSettingHint() const;
  /// What the setting fields of every entry listed take.
  [[nodiscard]] QStringList SettingHints() const;
  /// Why the chosen port cannot be used for a run; empty when it can be tried.
  [[nodiscard]] QString Unusable() const;

 private:
  assembly::PortFinder finder_;
  std::vector<assembly::PortItem> seen_;
  /// The chosen port that was not found, kept in the list.
  QString absent_;
};

}  // namespace emuload::gui
