// The cut list of the open part, one tab per section, handed on to the
// clipboard, a CSV file or an Excel workbook. A snapshot: nothing in it
// changes while it is open, and it never changes the document.
#pragma once

#include "app/shell/TvkDialog.h"

namespace tvk::app {

class DocumentController;

class CutListDialog : public TvkDialog {
  Q_OBJECT

 public:
  CutListDialog(DocumentController* controller, QWidget* parent);

  // "Als Excel …": one worksheet per section with rows.
  static void exportExcel(QWidget* dialog, const DocumentController& controller);
  // "CSV speichern …": the text with a byte order mark, written atomically;
  // a file that cannot be written is left as it was, without a message.
  static void saveCsv(QWidget* dialog, const QString& csv, const DocumentController& controller);
};

}  // namespace tvk::app
