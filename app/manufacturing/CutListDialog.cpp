#include "app/manufacturing/CutListDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/files/ExcelExport.h"
#include "app/manufacturing/CutList.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "io/AtomicFile.h"

namespace tvk::app {

CutListDialog::CutListDialog(DocumentController* controller, QWidget* parent)
    : TvkDialog(QStringLiteral("Zuschnittliste"), QStringLiteral("cutlist"), parent) {
  auto* layout = new QVBoxLayout(body);
  auto* tabs = new QTabWidget;
  int current = -1;
  for (const CutListSection& section : computeCutList(controller->document())) {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    auto* table = new QTableWidget(int(section.rows.size()), int(section.columns.size()));
    table->setHorizontalHeaderLabels(section.columns);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int i = 0; i < int(section.rows.size()); ++i) {
      const QStringList& row = section.rows[std::size_t(i)];
      for (int j = 0; j < row.size() && j < section.columns.size(); ++j)
        table->setItem(i, j, new QTableWidgetItem(row[j]));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    pageLayout->addWidget(table, 1);
    auto* summary = new QLabel(section.rows.empty() ? QStringLiteral("Keine Einträge") : section.summary);
    summary->setObjectName(QStringLiteral("Hint"));
    pageLayout->addWidget(summary, 0);
    const int index =
        tabs->addTab(page, QStringLiteral("%1 (%2)").arg(section.title).arg(section.rows.size()));
    if (current < 0 && !section.rows.empty()) current = index;
  }
  tabs->setCurrentIndex(std::max(current, 0));
  layout->addWidget(tabs, 1);

  const QString csv = cutListCsv(*controller);
  // The outputs leave the dialog open.
  const auto keepOpen = [this](QPushButton* button) {
    disconnect(button, &QPushButton::clicked, this, &QDialog::reject);
    return button;
  };
  connect(keepOpen(addButton(QStringLiteral("Als CSV kopieren"), false)), &QPushButton::clicked, this,
          [csv] { QApplication::clipboard()->setText(csv, QClipboard::Clipboard); });
  connect(keepOpen(addButton(QStringLiteral("Als Excel …"), false)), &QPushButton::clicked, this,
          [this, controller] { exportExcel(this, *controller); });
  connect(keepOpen(addButton(QStringLiteral("CSV speichern …"), false)), &QPushButton::clicked, this,
          [this, csv, controller] { saveCsv(this, csv, *controller); });
  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  resize(900, 520);
}

void CutListDialog::exportExcel(QWidget* dialog, const DocumentController& controller) {
  std::vector<ExcelSheet> sheets;
  for (const CutListSection& section : computeCutList(controller.document())) {
    if (section.rows.empty()) continue;
    ExcelSheet sheet{section.title, section.title + QStringLiteral(" – ") + controller.title(), {}};
    QVariantList headings;
    for (const QString& heading : section.columns) headings << heading;
    sheet.rows.push_back(headings);
    for (const QStringList& row : section.rows) {
      QVariantList cells;
      for (const QString& text : row) cells << parseCellValue(text);
      sheet.rows.push_back(cells);
    }
    sheet.rows.push_back({});
    sheet.rows.push_back({section.summary});
    sheets.push_back(std::move(sheet));
  }
  if (!sheets.empty()) saveXlsxDialog(dialog, controller.title() + QStringLiteral("_Zuschnitt"), sheets);
}

void CutListDialog::saveCsv(QWidget* dialog, const QString& csv, const DocumentController& controller) {
  const QString proposed =
      QDir(platform::lastDir()).filePath(controller.title() + QStringLiteral("_Zuschnitt.csv"));
  const QString path = platform::saveFileName(dialog, QStringLiteral("Zuschnittliste speichern"), proposed,
                                              QStringLiteral("CSV (*.csv)"));
  if (path.isEmpty()) return;
  io::writeFileAtomic(path, QByteArray("\xEF\xBB\xBF") + csv.toUtf8());
}

}  // namespace tvk::app
