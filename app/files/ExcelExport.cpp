#include "app/files/ExcelExport.h"

#include "app/platform/FileDialogs.h"
#include "app/shell/MessageBoxes.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace tvk::app {

namespace {

const char kSuffix[] = ".xlsx";

}  // namespace

bool saveXlsxDialog(QWidget* parent, const QString& defaultFileName, const std::vector<ExcelSheet>& sheets) {
  const QString proposal = platform::lastDir() + QLatin1Char('/') + defaultFileName + QLatin1String(kSuffix);
  QString path =
      platform::saveFileName(parent, QStringLiteral("Als Excel-Tabelle speichern (Tabulon, Excel)"), proposal,
                             QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"));
  if (path.isEmpty()) return false;
  if (!path.endsWith(QLatin1String(kSuffix), Qt::CaseInsensitive)) path += QLatin1String(kSuffix);
  // Remembered before writing: a failed write still tells where the user looked.
  platform::rememberDir(path);
  const QString title = QStringLiteral("Excel");
  if (!io::saveExcelSheets(path, sheets)) {
    showWarningBox(parent, QStringLiteral("Die Datei konnte nicht geschrieben werden."), title);
    return false;
  }
  const QString question = QStringLiteral("„%1“ gespeichert.\nJetzt öffnen?").arg(QFileInfo(path).fileName());
  if (askYesNo(parent, title, question)) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  return true;
}

bool exportTableToExcel(QWidget* parent, const QString& defaultFileName, const QString& sheetName,
                        const QString& title, const std::vector<QVariantList>& rows) {
  return saveXlsxDialog(parent, defaultFileName, {ExcelSheet{sheetName, title, rows}});
}

}  // namespace tvk::app
