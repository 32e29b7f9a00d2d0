#include "app/dialogs/ParametersDialog.h"

#include "app/dialogs/ParameterRows.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "model/ParameterName.h"
#include "model/ValueText.h"
#include "model/expr/Expression.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tvk::app {

namespace {

enum Column { NameColumn = 0, ExprColumn = 1, ValueColumn = 2, CommentColumn = 3 };

// A row filled from a stored parameter keeps that parameter's unit label
// here, so that applying the table does not overwrite it.
constexpr int kUnitRole = Qt::UserRole;
const QString kNewUnit = QStringLiteral("mm");

QTableWidgetItem* valueItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

QString cellText(const QTableWidget* table, int row, int column, const QString& missing) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text() : missing;
}

// Tab and Backtab pass over the computed value column: a text typed after
// Tab belongs in the next cell the user can write in, and on a read-only
// cell it went nowhere.
class ParameterTable : public QTableWidget {
 public:
  using QTableWidget::QTableWidget;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    QModelIndex index = QTableWidget::moveCursor(action, modifiers);
    if (action != MoveNext && action != MovePrevious) return index;
    const QModelIndex start = currentIndex();
    for (int guard = rowCount() * columnCount(); guard > 0 && index.isValid() && index != start; --guard) {
      if (model()->flags(index) & Qt::ItemIsEditable) return index;
      // The base class moves from the current index; step on from the cell it gave.
      const QModelIndex here = currentIndex();
      setCurrentIndex(index);
      const QModelIndex next = QTableWidget::moveCursor(action, modifiers);
      setCurrentIndex(here);
      index = next;
    }
    return index;
  }
};

QLabel* hintLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("Hint"));
  label->setWordWrap(true);
  return label;
}

}  // namespace

ParametersDialog::ParametersDialog(DocumentController* controller, QWidget* parent)
    : TvkDialog(QStringLiteral("Parameter"), QStringLiteral("parameters"), parent),
      controller_(controller),
      table_(new ParameterTable(0, 4, this)),
      status_(new QLabel(this)) {
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(hintLabel(
      QStringLiteral("Benutzerparameter steuern Maße im ganzen Modell. In jedem Wertfeld können sie in "
                     "Ausdrücken verwendet werden, z. B. „Breite/2 + 5“. Skizzenbemaßungen (d1, d2 …) "
                     "stehen ebenfalls zur Verfügung."),
      body));

  table_->setObjectName(QStringLiteral("parameterTable"));
  table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Ausdruck"),
                                     QStringLiteral("Wert"), QStringLiteral("Kommentar")});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setColumnWidth(NameColumn, 140);
  table_->setColumnWidth(ExprColumn, 180);
  table_->setColumnWidth(ValueColumn, 100);
  table_->verticalHeader()->hide();
  column->addWidget(table_, 1);

  Theme& theme = Theme::instance();
  auto* row = new QHBoxLayout;
  auto* add =
      new QPushButton(theme.icon(QStringLiteral("new")), QStringLiteral("Parameter hinzufügen"), body);
  auto* remove = new QPushButton(theme.icon(QStringLiteral("delete")), QStringLiteral("Entfernen"), body);
  status_->setObjectName(QStringLiteral("parameterStatus"));
  row->addWidget(add);
  row->addWidget(remove);
  row->addStretch();
  row->addWidget(status_);
  column->addLayout(row);

  column->addWidget(hintLabel(sketchDimensionHint(controller_->document()), body));

  connect(add, &QPushButton::clicked, this, &ParametersDialog::addRow);
  connect(remove, &QPushButton::clicked, this, &ParametersDialog::removeRow);
  connect(table_, &QTableWidget::itemChanged, this, &ParametersDialog::itemChanged);

  addButton(QStringLiteral("Abbrechen"), false);
  QPushButton* accept = addButton(QStringLiteral("Übernehmen"), true);
  connect(accept, &QPushButton::clicked, this, &ParametersDialog::apply);

  fill();
  resize(720, 480);
}

ParametersDialog::~ParametersDialog() = default;

void ParametersDialog::fill() {
  const QSignalBlocker blocker(table_);
  table_->setRowCount(0);
  for (const model::Parameter& p : controller_->document().parameters) {
    const int row = table_->rowCount();
    table_->insertRow(row);
    auto* name = new QTableWidgetItem(p.name);
    name->setData(kUnitRole, p.unit);
    table_->setItem(row, NameColumn, name);
    table_->setItem(row, ExprColumn, new QTableWidgetItem(p.expr));
    table_->setItem(row, ValueColumn, valueItem(model::formatValueComma(p.value, kParameterDecimals)));
    table_->setItem(row, CommentColumn, new QTableWidgetItem(p.comment));
  }
  validate();
}

std::vector<model::Parameter> ParametersDialog::rowParameters(const QString& missingExpr) const {
  std::vector<model::Parameter> rows;
  rows.reserve(std::size_t(table_->rowCount()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    model::Parameter p;
    p.name = cellText(table_, row, NameColumn, {}).trimmed();
    p.expr = cellText(table_, row, ExprColumn, missingExpr).trimmed();
    p.comment = cellText(table_, row, CommentColumn, {});
    const QTableWidgetItem* name = table_->item(row, NameColumn);
    const QVariant unit = name ? name->data(kUnitRole) : QVariant();
    p.unit = unit.isValid() ? unit.toString() : kNewUnit;
    rows.push_back(p);
  }
  return rows;
}

void ParametersDialog::validate() {
  const QSignalBlocker blocker(table_);
  const std::vector<ParameterCheck> checks = checkParameters(controller_->document(), rowParameters({}));
  const Theme& theme = Theme::instance();
  bool ok = true;
  for (int row = 0; row < int(checks.size()); ++row) {
    const ParameterCheck& check = checks[std::size_t(row)];
    QTableWidgetItem* item = table_->item(row, ValueColumn);
    if (!item) {
      item = valueItem({});
      table_->setItem(row, ValueColumn, item);
    }
    item->setText(check.text);
    item->setForeground(check.error ? theme.danger : theme.success);
    if (check.error) ok = false;
  }
  status_->setText(ok ? QString() : QStringLiteral("Bitte Fehler beheben"));
  // An error text is read whole: the value column grows to its longest text
  // (the comment column after it gives way); it never shrinks while open.
  const int width = table_->columnWidth(ValueColumn);
  table_->resizeColumnToContents(ValueColumn);
  table_->setColumnWidth(ValueColumn, std::max(width, table_->columnWidth(ValueColumn)));
}

void ParametersDialog::addRow() {
  QStringList names;
  for (int row = 0; row < table_->rowCount(); ++row) names << cellText(table_, row, NameColumn, {});
  const int row = table_->rowCount();
  {
    const QSignalBlocker blocker(table_);
    table_->insertRow(row);
    table_->setItem(row, NameColumn, new QTableWidgetItem(proposeParameterName(names)));
    table_->setItem(row, ExprColumn, new QTableWidgetItem(QStringLiteral("10 mm")));
    table_->setItem(row, ValueColumn, valueItem({}));
    table_->setItem(row, CommentColumn, new QTableWidgetItem);
  }
  table_->setCurrentCell(row, NameColumn);
  table_->editItem(table_->item(row, NameColumn));
  validate();
}

void ParametersDialog::removeRow() {
  const int row = table_->currentRow();
  if (row >= 0) table_->removeRow(row);
  validate();
}

void ParametersDialog::itemChanged(QTableWidgetItem* item) {
  if (item->column() != ValueColumn) validate();
}

void ParametersDialog::apply() {
  // As the feature panels do: a row that does not evaluate is never applied;
  // the dialog stays open on it.
  const std::vector<ParameterCheck> checks = checkParameters(controller_->document(), rowParameters({}));
  for (int row = 0; row < int(checks.size()); ++row) {
    if (!checks[std::size_t(row)].error) continue;
    validate();
    table_->setCurrentCell(row, ExprColumn);
    table_->setFocus();
    return;
  }
  std::vector<model::Parameter> stored;
  for (model::Parameter& p : rowParameters(QStringLiteral("0")))
    if (model::isParameterName(p.name)) stored.push_back(std::move(p));
  controller_->document().parameters = std::move(stored);
  controller_->apply({Edit::Parameters, QStringLiteral("Parameter ändern"), {}});
  accept();
}

}  // namespace tvk::app
