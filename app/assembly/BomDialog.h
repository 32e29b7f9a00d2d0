// The parts list of the open assembly as a table, passed on as CSV text to
// the clipboard, as a CSV file or as an Excel workbook. It never changes the
// document; rows and CSV text are fixed when it opens, so an edited cell
// changes no output.
#pragma once

#include "app/shell/TvkDialog.h"

#include <QString>

namespace tvk::app {

class DocumentController;

class BomDialog : public TvkDialog {
  Q_OBJECT

 public:
  BomDialog(DocumentController* controller, QWidget* parent);
  ~BomDialog() override;

  // "Als Excel …": asks for the file, writes and reports itself.
  void exportExcel();
  // "CSV speichern …": asks for the file; a file that cannot be written gets a
  // warning and leaves an earlier one as it was.
  void saveCsv();
};

// The parts list as ";"-separated lines after a header line, each ended by a
// line feed.
QString bomCsvText(const DocumentController& controller);

}  // namespace tvk::app
