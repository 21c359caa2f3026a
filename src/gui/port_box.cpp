#include "gui/port_box.h"

namespace emuload::gui {
namespace {

/// Item data: the port's value, and whether it is absent.
constexpr int kValueRole = Qt::UserRole;
constexpr int kAbsentRole = Qt::UserRole + 1;
/// What the entry's setting field takes.
constexpr int kSettingRole = Qt::UserRole + 2;
/// Whether the entry is only ever the user's own choice.
constexpr int kOnlyWhenNamedRole = Qt::UserRole + 3;

}  // namespace

PortBox::PortBox(assembly::PortFinder finder, QWidget* parent) : QComboBox(parent), finder_(std::move(finder)) {
  setToolTip(QStringLiteral("The port, as emuload -ports lists them"));
  Refresh();
}

void PortBox::Refresh() {
  const QString chosen = count() > 0 ? ChosenValue() : QString();
  const QSignalBlocker quiet(this);
  clear();
  seen_ = finder_.All();
  for (const assembly::PortItem& entry : seen_) {
    const QString value = QString::fromStdString(entry.Value);
    if (!entry.Words.empty()) {
      // A device's own entry, by its words, with its setting field.
      addItem(QString::fromStdString(entry.Words));
      setItemData(count() - 1, value, kValueRole);
      setItemData(count() - 1, QString::fromStdString(entry.SettingHint), kSettingRole);
      continue;
    }
    QString text = value + QStringLiteral(": ") + QString::fromStdString(entry.Description);
    if (!entry.MayOpen) {
      text += QStringLiteral(" (no access now)");
    }
    addItem(text);
    setItemData(count() - 1, value, kValueRole);
    setItemData(count() - 1, entry.OnlyWhenNamed, kOnlyWhenNamedRole);
    setItemData(count() - 1,
                entry.MayOpen ? QStringLiteral("may be opened now")
                              : QStringLiteral("may not be opened now: ") + QString::fromStdString(entry.Fix),
                Qt::ToolTipRole);
  }
  const QString keep = chosen.isEmpty() ? absent_ : chosen;
  absent_.clear();
  if (!keep.isEmpty()) {
    Choose(keep);
  } else {
    // The first that may be picked for the user: never one offered only when named.
    for (int index = 0; index < count(); ++index) {
      if (!itemData(index, kOnlyWhenNamedRole).toBool()) {
        setCurrentIndex(index);
        break;
      }
    }
  }
}

void PortBox::Rescan() {
  if (finder_.All() != seen_) {
    Refresh();
  }
}

void PortBox::Choose(const QString& value) {
  const int index = findData(value, kValueRole);
  if (index >= 0) {
    setCurrentIndex(index);
    return;
  }
  // Not there now: keep it, marked, rather than fall back to another port.
  const QSignalBlocker quiet(this);
  const int absent = findData(true, kAbsentRole);
  if (absent >= 0) {
    removeItem(absent);
  }
  insertItem(0, value + QStringLiteral(" (not present)"));
  setItemData(0, value, kValueRole);
  setItemData(0, true, kAbsentRole);
  setItemData(0, QStringLiteral("not found on this machine: plug it in (or load its driver) and press Refresh"),
              Qt::ToolTipRole);
  absent_ = value;
  setCurrentIndex(0);
  emit currentTextChanged(currentText());
}

QString PortBox::ChosenValue() const { return currentData(kValueRole).toString(); }

QString PortBox::ChosenSettingHint() const { return currentData(kSettingRole).toString(); }

QStringList PortBox::SettingHints() const {
  QStringList hints;
  for (const assembly::PortItem& entry : seen_) {
    if (!entry.SettingHint.empty()) {
      hints.append(QString::fromStdString(entry.SettingHint));
    }
  }
  return hints;
}

QString PortBox::Unusable() const {
  if (currentData(kAbsentRole).toBool()) {
    return QStringLiteral("port %1 is not present: plug it in (or load its driver) and press Refresh")
        .arg(ChosenValue());
  }
  return {};
}

}  // namespace emuload::gui
