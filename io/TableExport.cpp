#include "io/TableExport.h"

#include "io/XlsxWriter.h"

#include <QLocale>
#include <QRegularExpression>

namespace tvk::io {

QString csvCell(const QString& text, bool isText) {
  QString cell = text;
  if (isText && !cell.isEmpty() && QStringLiteral("=+-@\t\r").contains(cell.front()))
    cell.prepend(QLatin1Char('\''));
  if (cell.contains(QLatin1Char(';')) || cell.contains(QLatin1Char('"')) ||
      cell.contains(QLatin1Char('\n')) || cell.contains(QLatin1Char('\r'))) {
    cell.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    cell = QLatin1Char('"') + cell + QLatin1Char('"');
  }
  return cell;
}

QVariant parseCellValue(const QString& text) {
  static const QRegularExpression germanNumber(QRegularExpression::anchoredPattern(
      QString::fromUtf8("[-−+]?[0-9]{1,3}(\\.[0-9]{3})*(,[0-9]+)?|[-−+]?[0-9]+(,[0-9]+)?")));
  QString s = text.trimmed();
  s.remove(QLatin1Char(' '));
  s.remove(QChar(0x202F));
  if (!germanNumber.match(s).hasMatch()) return text;
  s.replace(QChar(0x2212), QLatin1Char('-'));
  s.remove(QLatin1Char('.'));
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  const double value = QLocale::c().toDouble(s, &ok);
  return ok ? QVariant(value) : QVariant(text);
}

bool saveExcelSheets(const QString& path, const std::vector<ExcelSheet>& sheets) {
  std::vector<XlsxSheet> workbook;
  workbook.reserve(sheets.size());
  for (const ExcelSheet& sheet : sheets) workbook.push_back({sheet.name, sheet.rows, {}, sheet.title});
  return saveXlsx(path, workbook);
}

}  // namespace tvk::io
