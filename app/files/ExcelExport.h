// The spreadsheet export of the list dialogs: the save dialog that remembers
// the last folder, the workbook, a message on failure and the offer to open
// the saved file. The cell parsing and the sheet record live with the
// workbook writer; the dialogs reach them here.
#pragma once

#include "io/TableExport.h"

#include <QString>
#include <QVariantList>

#include <vector>

class QWidget;

namespace tvk::app {

using io::ExcelSheet;
using io::parseCellValue;

// Asks where to save (proposing defaultFileName + ".xlsx", a name without
// folder or extension, in the last folder) and writes the sheets as one
// workbook; true when it was written. Cancelling shows nothing.
bool saveXlsxDialog(QWidget* parent, const QString& defaultFileName, const std::vector<ExcelSheet>& sheets);

// One titled sheet of rows (the first is the header row), saved through
// saveXlsxDialog.
bool exportTableToExcel(QWidget* parent, const QString& defaultFileName, const QString& sheetName,
                        const QString& title, const std::vector<QVariantList>& rows);

}  // namespace tvk::app
