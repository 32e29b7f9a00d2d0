// The dialog "Verschachtelung": the flat parts of the open document with
// their sizes and quantities, the stock sheet, the gap and the permission to
// turn, a live preview of the nested sheets with a summary, and the sheets as
// DXF. Changes nothing of the document; remembers only the last folder.
#pragma once

#include "app/manufacturing/Nesting.h"
#include "app/shell/TvkDialog.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTableWidget;
class QTimer;

namespace tvk::app {

class DocumentController;

// All sheets of the last nesting side by side, scaled to fit, y upwards.
class NestPreview : public QWidget {
  Q_OBJECT

 public:
  explicit NestPreview(QWidget* parent = nullptr) : QWidget(parent) {}

  NestResult result;
  double sheetWidth = 3000;   // mm
  double sheetHeight = 1500;  // mm

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class NestingDialog : public TvkDialog {
  Q_OBJECT

 public:
  NestingDialog(DocumentController* controller, QWidget* parent);

  // Nests the listed parts with the current inputs; updates preview and hint.
  void run();
  // Of the preset list: sets both sizes (not for "Eigene Größe"), nests once.
  void applyPreset();
  // Asks for the file, writes it and says so in the hint.
  void saveDxf();
  // The sheets of the preview as DXF, 100 mm apart along x; true when the
  // file was written completely.
  bool writeDxf(const QString& path) const;

  // A millimetre field from 1 to maximum whose changes nest again.
  static QDoubleSpinBox* lengthSpin(NestingDialog* dialog, double value, double maximum);

 protected:
  // Return in a quantity or length field only commits its value (the field
  // has done so): closing the dialog is no answer to a typed number.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // An input changed: nests at once while nesting is quick; once a nesting
  // took longer than 50 ms, changes that arrive together nest once, at the
  // next turn of the event loop.
  void inputChanged();

  DocumentController* controller;
  QTableWidget* table;
  QComboBox* preset;
  QDoubleSpinBox* widthField;
  QDoubleSpinBox* heightField;
  QDoubleSpinBox* gapField;
  QCheckBox* turning;
  NestPreview* preview;
  QLabel* hint;
  QTimer* pendingRun;
  double lastRunMs = 0;
  std::vector<FlatPart> parts;  // of the table's rows, in row order
};

}  // namespace tvk::app
