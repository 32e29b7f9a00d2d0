#include "app/macros/VariantDialog.h"

#include "app/automation/BatchConvert.h"
#include "app/automation/DocumentBodies.h"
#include "app/dialogs/InitialSize.h"
#include "app/files/ExcelExport.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "io/Export.h"
#include "model/Document.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace tvk::app {

namespace {

const QString kHint = QStringLiteral(
    "Jede Zeile ist eine Variante, jede Spalte ein Parameter. Zellen enthalten Werte oder Ausdrücke (z. B. "
    "„120“, „Breite/2“). Leere Zellen lassen den Parameter unverändert.");

QString cellText(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text() : QString();
}

// Variants change no geometry until one is applied; the table is part of the
// parameters as the user sees them.
void commitVariants(DocumentController* controller, const QString& label) {
  controller->apply(Edit{Edit::Parameters, label, {}});
}

}  // namespace

QString cleanVariantName(const QString& name) {
  static const QRegularExpression unsafe(QStringLiteral("[^A-Za-z0-9_\\-äöüÄÖÜß ]"));
  QString cleaned = name;
  return cleaned.replace(unsafe, QStringLiteral("_"));
}

VariantDialog::VariantDialog(WindowContext* context, QWidget* parent)
    : TvkDialog(QStringLiteral("Variantentabelle"), QStringLiteral("variants"), parent), context_(context) {
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* hint = new QLabel(kHint, body);
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  layout->addWidget(hint, 0);
  table_ = new QTableWidget(body);
  table_->verticalHeader()->hide();
  layout->addWidget(table_, 1);
  auto* row = new QHBoxLayout;
  auto* add = new QPushButton(QStringLiteral("Neue Variante aus aktuellen Werten"), body);
  auto* remove = new QPushButton(QStringLiteral("Löschen"), body);
  auto* activate = new QPushButton(QStringLiteral("Aktivieren"), body);
  activate->setObjectName(QStringLiteral("Primary"));
  row->addWidget(add);
  row->addWidget(remove);
  row->addStretch(1);
  row->addWidget(activate);
  layout->addLayout(row);

  QPushButton* excel = addButton(QStringLiteral("Als Excel …"), false);
  QPushButton* exportAll = addButton(QStringLiteral("Alle exportieren …"), false);
  disconnect(excel, nullptr, this, nullptr);
  disconnect(exportAll, nullptr, this, nullptr);
  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);

  fillTable();
  connect(add, &QPushButton::clicked, this, &VariantDialog::addFromCurrent);
  connect(remove, &QPushButton::clicked, this, &VariantDialog::removeVariant);
  connect(activate, &QPushButton::clicked, this, &VariantDialog::activateVariant);
  connect(table_, &QTableWidget::itemChanged, this, &VariantDialog::storeEdits);
  connect(excel, &QPushButton::clicked, this, &VariantDialog::exportExcel);
  connect(exportAll, &QPushButton::clicked, this, &VariantDialog::exportAllVariants);
  setInitialSize(*this, 900, 480);
}

VariantDialog::~VariantDialog() = default;

void VariantDialog::fillTable() {
  const model::Document& document = context_->document()->document();
  columns_ = document.variantColumns();
  const QSignalBlocker blocker(table_);
  table_->clear();
  table_->setColumnCount(int(columns_.size()) + 1);
  table_->setHorizontalHeaderLabels(QStringList{QStringLiteral("Variante")} + columns_);
  table_->setRowCount(int(document.variants.size()));
  for (int i = 0; i < document.variants.size(); ++i) {
    const QJsonObject variant = document.variants.at(i).toObject();
    table_->setItem(i, 0, new QTableWidgetItem(variant.value(QStringLiteral("name")).toString()));
    const QJsonObject values = variant.value(QStringLiteral("values")).toObject();
    for (int j = 0; j < columns_.size(); ++j)
      table_->setItem(i, j + 1, new QTableWidgetItem(values.value(columns_[j]).toString()));
  }
  table_->resizeColumnsToContents();
  if (table_->rowCount() > 0) table_->setCurrentCell(0, 0);
}

void VariantDialog::storeEdits() {
  QJsonArray variants;
  for (int i = 0; i < table_->rowCount(); ++i) {
    QJsonObject values;
    for (int j = 0; j < columns_.size(); ++j) {
      if (!table_->item(i, j + 1)) continue;
      const QString text = table_->item(i, j + 1)->text().trimmed();
      if (!text.isEmpty()) values.insert(columns_[j], text);
    }
    const QTableWidgetItem* name = table_->item(i, 0);
    variants.append(
        QJsonObject{{QStringLiteral("name"), name ? name->text() : QStringLiteral("Variante %1").arg(i + 1)},
                    {QStringLiteral("values"), values}});
  }
  DocumentController* controller = context_->document();
  if (variants == controller->document().variants) return;
  controller->document().variants = variants;
  commitVariants(controller, QStringLiteral("Variantentabelle ändern"));
}

void VariantDialog::addFromCurrent() {
  DocumentController* controller = context_->document();
  model::Document& document = controller->document();
  QJsonObject values;
  for (const model::Parameter& p : document.parameters) values.insert(p.name, p.expr);
  document.variants.append(
      QJsonObject{{QStringLiteral("name"), QStringLiteral("Variante %1").arg(document.variants.size() + 1)},
                  {QStringLiteral("values"), values}});
  commitVariants(controller, QStringLiteral("Variante anlegen"));
  fillTable();
}

void VariantDialog::removeVariant() {
  DocumentController* controller = context_->document();
  model::Document& document = controller->document();
  const int row = table_->currentRow();
  if (row < 0 || row >= document.variants.size()) return;
  document.variants.removeAt(row);
  commitVariants(controller, QStringLiteral("Variante löschen"));
  fillTable();
}

void VariantDialog::activateVariant() {
  storeEdits();
  DocumentController* controller = context_->document();
  const int row = table_->currentRow();
  QString error;
  const bool applied = controller->document().applyVariant(row, &error);
  controller->commit(QStringLiteral("Variante aktivieren"));
  // A failure is the one message: the confirmation would replace it at once.
  if (!applied && !error.isEmpty())
    context_->showToast(QStringLiteral("Variante: ") + error, true);
  else
    context_->showToast(QStringLiteral("Variante „%1“ aktiv").arg(cellText(table_, row, 0)), false);
}

void VariantDialog::exportAllVariants() {
  storeEdits();
  DocumentController* controller = context_->document();
  model::Document& document = controller->document();
  if (document.variants.isEmpty()) return;
  const QString folder =
      platform::existingDirectory(this, QStringLiteral("Ordner für die Varianten"), platform::lastDir());
  if (folder.isEmpty()) return;
  bool ok = false;
  const QString format = QInputDialog::getItem(
      this, QStringLiteral("Format"), QStringLiteral("Dateiformat:"),
      {QStringLiteral("step"), QStringLiteral("stl"), QStringLiteral("3mf"), QStringLiteral("igs")}, 0, false,
      &ok);
  if (!ok) return;

  const std::vector<model::Parameter> before = document.parameters;
  const QString title = controller->title();
  QStringList errors;
  QSet<QString> written;
  int count = 0;
  for (int i = 0; i < document.variants.size(); ++i) {
    const QString name = document.variants.at(i).toObject().value(QStringLiteral("name")).toString();
    QString error;
    if (!document.applyVariant(i, &error)) {
      errors.append(name + QStringLiteral(": ") + error);
      continue;
    }
    // Two names may clean to the same file; each variant keeps its own.
    const QString base = title + QStringLiteral(" – ") + cleanVariantName(name);
    QString file = base + QLatin1Char('.') + format;
    for (int n = 2; written.contains(file.toLower()); ++n)
      file = base + QStringLiteral(" (%1).").arg(n) + format;
    written.insert(file.toLower());
    if (io::exportShapes(QDir(folder).filePath(file), visibleBodiesInColour(document), conversionOptions(),
                         &error))
      ++count;
    else
      errors.append(name + QStringLiteral(": ") + error);
  }
  document.parameters = before;
  controller->rebuild();
  context_->showToast(
      QStringLiteral("%1 Varianten exportiert%2")
          .arg(count)
          .arg(errors.isEmpty() ? QString()
                                : QStringLiteral(" – Fehler: ") + errors.join(QStringLiteral("; "))),
      !errors.isEmpty());
}

void VariantDialog::exportExcel() {
  std::vector<QVariantList> rows;
  QVariantList head{QStringLiteral("Variante")};
  for (const QString& column : columns_) head.append(column);
  rows.push_back(head);
  for (int i = 0; i < table_->rowCount(); ++i) {
    QVariantList row;
    for (int j = 0; j < table_->columnCount(); ++j) {
      const QString text = cellText(table_, i, j);
      bool number = false;
      const double value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
      if (j > 0 && number && std::isfinite(value))
        row.append(value);
      else
        row.append(text);
    }
    rows.push_back(row);
  }
  const QString title = context_->document()->title();
  exportTableToExcel(this, title + QStringLiteral("_Varianten"), QStringLiteral("Varianten"),
                     QStringLiteral("Variantentabelle ") + title, rows);
}

}  // namespace tvk::app
