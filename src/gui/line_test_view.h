#pragma once

#include <QWidget>
#include <array>
#include <optional>

#include "app/run_events.h"

class QLabel;

namespace emuload::gui {

/// The line test as the board latches it: the current step by name, three
/// rows of lamps for the board's latches (named by what they drive) with
/// the line under test marked, and the PC connector's 12 lines as a smaller
/// view beside them. Nothing is lit before the first step.
class LineTestView final : public QWidget {
  Q_OBJECT

 public:
  /// The board's three latches, as rows of eight lamps.
  enum class Row { Address, State, Data };
  static constexpr std::size_t kRows = 3;
  static constexpr std::size_t kLampsPerRow = 8;
  static constexpr std::size_t kConnectorLamps = 12;
  using RowLamps = std::array<bool, kLampsPerRow>;

  explicit LineTestView(QWidget* parent = nullptr);

  /// Shows `step`, or nothing lit for none.
  void Show(const std::optional<app::LineTestStep>& step);

  /// The line test has ended: `heading` says how, nothing is lit or marked.
  void Finish(const QString& heading);

  /// "step 3 of 24: address line A2", the heading of a test that has
  /// ended; empty before the first step.
  [[nodiscard]] QString StepText() const;
  /// The lamps of one latch, bit 0 first.
  [[nodiscard]] RowLamps Lamps(Row row) const;
  /// The lamp of the line under test: none for the address lines that the
  /// board does not have (A13-A15) and before the first step.
  [[nodiscard]] std::optional<std::pair<Row, std::size_t>> Marked() const;
  /// The connector: D0-D7, then nSTROBE, nAUTOFD, nINIT, nSELECTIN.
  [[nodiscard]] std::array<bool, kConnectorLamps> ConnectorLamps() const;

 private:
  void Paint();

  std::optional<app::LineTestStep> step_;
  QString heading_;
  QLabel* step_text_ = nullptr;
  std::array<std::array<QLabel*, kLampsPerRow>, kRows> latch_lamps_{};
  std::array<QLabel*, kConnectorLamps> connector_lamps_{};
};

}  // namespace emuload::gui
