// The engine behind the spreadsheet export of the list dialogs: tables held
// as display texts get their German-formatted numbers back as numbers, and
// titled tables are written as workbooks.
#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <vector>

namespace tvk::io {

// One table handed to the export.
struct ExcelSheet {
  QString name;                    // tab name, cleaned by the writer
  QString title;                   // line above the table; empty: none
  std::vector<QVariantList> rows;  // first row is the header row
};

// A double when text is a number in German notation ("1.234,5", "−3,25",
// digits grouped by spaces or U+202F), otherwise text unchanged.
QVariant parseCellValue(const QString& text);

// One cell of a ";"-separated file after RFC 4180: a cell holding the
// separator, a quote or a line break is quoted. A text (isText) that a
// spreadsheet program would run as a formula is kept a text by a leading
// apostrophe.
QString csvCell(const QString& text, bool isText);

// Writes the tables as one workbook, all columns with automatic widths; false
// when the file cannot be written (an existing file is then untouched).
bool saveExcelSheets(const QString& path, const std::vector<ExcelSheet>& sheets);

}  // namespace tvk::io
