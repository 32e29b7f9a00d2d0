// The tolerance chain calculator: the members of a one-dimensional dimension
// chain in a table, the closing dimension with its worst-case and statistical
// limits, and a warning when the worst case leaves no gap.
#pragma once

#include "app/shell/TvkDialog.h"

class QLabel;
class QTableWidget;

namespace tvk::app {

class ToleranceChainDialog : public TvkDialog {
  Q_OBJECT

 public:
  explicit ToleranceChainDialog(QWidget* parent);

  // Appends a member (direction +1 enlarges the closing dimension) and
  // recomputes.
  void addRow(const QString& name, double nominal, double upper, double lower, int direction);
  // Reads all rows, computes and shows the result.
  void compute();

 private:
  QTableWidget* table_;  // the only store of the chain
  QLabel* result_;
};

}  // namespace tvk::app
