#pragma once

#include <QComboBox>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "assembly/session_model.h"

namespace emuload::gui {

/// The port choice: the ports from the core's list, each with what it is and
/// whether it can be opened now (the fix in its tooltip), then the simulated
/// board. A chosen port that is not there (a remembered adapter unplugged)
/// stays listed as absent, so it is neither lost nor silently replaced.
class PortBox final : public QComboBox {
  Q_OBJECT

 public:
  /// The simulated board's entry.
  static constexpr const char* kSimulatedBoard = "Simulated board";

  explicit PortBox(assembly::PortFinder finder, QWidget* parent = nullptr);

  /// Lists the ports again, keeping the choice.
  void Refresh();
  /// Lists the ports again when the machine's ports have changed (a port
  /// of any device come or gone, or its access changed).
  void Rescan();
  /// Chooses the port of `value` (an EMULOAD_PORT value, or `kSimulatedBoard`),
  /// listing it as absent when it is not there.
  void Choose(const QString& value);

  /// The value of the chosen port, or `kSimulatedBoard`.
  [[nodiscard]] QString ChosenValue() const;
  [[nodiscard]] bool SimulatedChosen() const { return ChosenValue() == QString::fromLatin1(kSimulatedBoard); }
  /// Why the chosen port cannot be used for a run; empty when it can be tried.
  [[nodiscard]] QString Unusable() const;

 private:
  assembly::PortFinder finder_;
  std::vector<assembly::PortItem> seen_;
  /// The chosen port that was not found, kept in the list.
  QString absent_;
};

}  // namespace emuload::gui
