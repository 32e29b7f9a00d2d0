// A first estimate of what the bodies of the open part cost to make and how
// much CO₂e their making emits, per part and per set, with one manufacturing
// process chosen per body. Changes nothing of the document; remembers the
// batch size and the CNC hourly rate.
#pragma once

#include "app/shell/TvkDialog.h"

#include <QList>

#include <vector>

class QDoubleSpinBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace tvk::app {

class DocumentController;

class CostDialog : public TvkDialog {
  Q_OBJECT

 public:
  CostDialog(DocumentController* controller, QWidget* parent);

  // Stores the settings, recomputes every row and the summary.
  void compute();
  // The table as semicolon-separated text, texts as shown.
  QString csvText() const;
  // The action of "Als Excel …".
  void exportExcel();

 private:
  // What the kernel measured of a body when the dialog was built.
  struct Measure {
    double volume = 0;       // mm³
    double area = 0;         // mm²
    double stockVolume = 0;  // raw block, mm³
  };

  DocumentController* controller;
  QTableWidget* table;
  QSpinBox* batch;
  QDoubleSpinBox* rate;
  QLabel* summary;
  QList<int> bodies;               // body id of each row
  std::vector<Measure> measures_;  // of each row; a change of batch or process measures nothing again
};

}  // namespace tvk::app
