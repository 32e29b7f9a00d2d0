#include "app/assembly/BomDialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/files/ExcelExport.h"
#include "app/platform/FileDialogs.h"
#include "app/platform/MessageBoxes.h"
#include "app/shell/DocumentController.h"
#include "io/AtomicFile.h"
#include "io/TableExport.h"
#include "model/Document.h"

namespace tvk::app {

namespace {

const char kExcelButton[] = "bomExcel";
const char kCsvButton[] = "bomCsv";

const QStringList kHeads{QStringLiteral("Pos."), QStringLiteral("Benennung"), QStringLiteral("Datei"),
                         QStringLiteral("Werkstoff"), QStringLiteral("Menge")};

QString csvOf(const std::vector<model::BomRow>& rows) {
  QString text = kHeads.join(QLatin1Char(';')) + QLatin1Char('\n');
  for (const model::BomRow& row : rows)
    text +=
        QStringList{QString::number(row.position), io::csvCell(row.name, true), io::csvCell(row.file, true),
                    io::csvCell(row.material, true), QString::number(row.quantity)}
            .join(QLatin1Char(';')) +
        QLatin1Char('\n');
  return text;
}

// The rows as the workbook gets them: numbers as numbers.
std::vector<QVariantList> excelRows(const std::vector<model::BomRow>& rows) {
  std::vector<QVariantList> table{QVariantList(kHeads.begin(), kHeads.end())};
  for (const model::BomRow& row : rows)
    table.push_back({row.position, row.name, row.file, row.material, row.quantity});
  return table;
}

void writeCsv(QWidget* parent, const QString& text) {
  QString path = platform::saveFileName(parent, QStringLiteral("Stückliste speichern"),
                                        QStringLiteral("Stueckliste.csv"), QStringLiteral("CSV (*.csv)"));
  if (path.isEmpty()) return;
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
  if (!io::writeFileAtomic(path, QByteArray("\xEF\xBB\xBF") + text.toUtf8()))
    showWarningBox(parent, QStringLiteral("Die Datei konnte nicht geschrieben werden."),
                   QStringLiteral("Stückliste"));
}

}  // namespace

QString bomCsvText(const DocumentController& controller) {
  return csvOf(controller.document().bomRows());
}

BomDialog::BomDialog(DocumentController* controller, QWidget* parent)
    : TvkDialog(QStringLiteral("Stückliste"), QStringLiteral("parameters"), parent) {
  const std::vector<model::BomRow> rows = controller->document().bomRows();
  const QString csv = csvOf(rows);

  auto* layout = new QVBoxLayout(body);
  auto* table = new QTableWidget(0, 5);
  table->setHorizontalHeaderLabels(kHeads);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  for (const model::BomRow& row : rows) {
    const int r = table->rowCount();
    table->insertRow(r);
    const QStringList cells{QString::number(row.position), row.name, row.file, row.material,
                            QString::number(row.quantity)};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (!row.leftOut.isEmpty()) item->setToolTip(row.leftOut.join(QLatin1Char('\n')));
      table->setItem(r, c, item);
    }
  }
  layout->addWidget(table, 1);
  QString counts = QStringLiteral("%1 verschiedene Teile · %2 Komponenten")
                       .arg(rows.size())
                       .arg(controller->document().components.size());
  if (const QStringList leftOut = controller->document().componentsLeftOut(); !leftOut.isEmpty())
    counts += QStringLiteral(" · ohne Geometrie: ") + leftOut.join(QStringLiteral("; "));
  auto* summary = new QLabel(counts);
  summary->setWordWrap(true);
  summary->setObjectName(QStringLiteral("Hint"));
  layout->addWidget(summary);

  const auto keepOpen = [this](QPushButton* button, const char* name = nullptr) {
    disconnect(button, &QPushButton::clicked, this, &QDialog::reject);
    if (name) button->setObjectName(QLatin1String(name));
    return button;
  };
  connect(keepOpen(addButton(QStringLiteral("Als CSV kopieren"), false)), &QPushButton::clicked, this,
          [csv] { QApplication::clipboard()->setText(csv); });
  connect(keepOpen(addButton(QStringLiteral("Als Excel …"), false), kExcelButton), &QPushButton::clicked,
          this, [this, rows, controller] {
            exportTableToExcel(this, controller->title() + QStringLiteral("_Stueckliste"),
                               QStringLiteral("Stückliste"),
                               QStringLiteral("Stückliste ") + controller->title(), excelRows(rows));
          });
  connect(keepOpen(addButton(QStringLiteral("CSV speichern …"), false), kCsvButton), &QPushButton::clicked,
          this, [this, csv] { writeCsv(this, csv); });
  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  resize(720, 460);
}

BomDialog::~BomDialog() = default;

// The buttons' handlers hold the rows and text as they were when the dialog
// opened.
void BomDialog::exportExcel() {
  findChild<QPushButton*>(QLatin1String(kExcelButton))->click();
}

void BomDialog::saveCsv() {
  findChild<QPushButton*>(QLatin1String(kCsvButton))->click();
}

}  // namespace tvk::app
