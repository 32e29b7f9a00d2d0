#include "app/calculators/ToleranceChainDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/calculators/CalcWidgets.h"
#include "app/theme/Theme.h"
#include "drawing/NumberFormat.h"
#include "model/calculators/Tolerances.h"

namespace tvk::app {

namespace {

using drawing::formatDeviation;
using drawing::formatNumber;

QString limits(double nominal, double upper, double lower) {
  return QStringLiteral("%1 / %2  →  %3 … %4 mm")
      .arg(formatDeviation(upper, 3), formatDeviation(lower, 3), formatNumber(nominal + lower, 3),
           formatNumber(nominal + upper, 3));
}

double spinValue(const QTableWidget* table, int row, int column) {
  auto* box = qobject_cast<QDoubleSpinBox*>(table->cellWidget(row, column));
  return box ? box->value() : 0;
}

}  // namespace

ToleranceChainDialog::ToleranceChainDialog(QWidget* parent)
    : TvkDialog(QStringLiteral("Toleranzkette"), QStringLiteral("chain"), parent) {
  auto* layout = new QVBoxLayout(body);
  auto* hint = new QLabel(QStringLiteral(
      "Glieder der Maßkette eintragen. Richtung „+“ vergrößert das Schließmaß, „−“ verkleinert es."));
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  layout->addWidget(hint);

  table_ = new QTableWidget(0, 5);
  table_->setHorizontalHeaderLabels({QStringLiteral("Bezeichnung"), QStringLiteral("Nennmaß"),
                                     QStringLiteral("oberes Abmaß"), QStringLiteral("unteres Abmaß"),
                                     QStringLiteral("Richtung")});
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  table_->verticalHeader()->hide();
  table_->setMinimumHeight(180);
  layout->addWidget(table_);

  auto* rowButtons = new QHBoxLayout;
  auto* add = new QPushButton(QStringLiteral("Glied hinzufügen"));
  auto* remove = new QPushButton(QStringLiteral("Glied entfernen"));
  rowButtons->addWidget(add);
  rowButtons->addWidget(remove);
  rowButtons->addStretch();
  layout->addLayout(rowButtons);

  result_ = calcResultLabel();
  layout->addWidget(result_);

  // Named after the row count when added, so names can repeat after a removal.
  connect(add, &QPushButton::clicked, this,
          [this] { addRow(QStringLiteral("M%1").arg(table_->rowCount() + 1), 10, 0.1, -0.1, 1); });
  connect(remove, &QPushButton::clicked, this, [this] {
    if (table_->rowCount() > 0) {
      const int row = table_->currentRow();
      table_->removeRow(row >= 0 ? row : table_->rowCount() - 1);
    }
    compute();
  });

  addRow(QStringLiteral("Gehäuse"), 50, 0.1, -0.1, 1);
  addRow(QStringLiteral("Deckel"), 30, 0.2, 0, 1);
  addRow(QStringLiteral("Welle"), 79.8, 0.05, -0.05, -1);

  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  resize(640, 520);
}

void ToleranceChainDialog::addRow(const QString& name, double nominal, double upper, double lower,
                                  int direction) {
  const int row = table_->rowCount();
  table_->insertRow(row);
  table_->setItem(row, 0, new QTableWidgetItem(name));
  QDoubleSpinBox* boxes[] = {calcSpinBox(nominal, -10000, 10000, 3, {}, 1),
                             calcSpinBox(upper, -100, 100, 3, {}, 0.01),
                             calcSpinBox(lower, -100, 100, 3, {}, 0.01)};
  for (int i = 0; i < 3; ++i) {
    table_->setCellWidget(row, i + 1, boxes[i]);
    connect(boxes[i], &QDoubleSpinBox::valueChanged, this, &ToleranceChainDialog::compute);
  }
  auto* sense = new QComboBox;
  sense->addItems({QStringLiteral("+"), QStringLiteral("−")});
  sense->setCurrentIndex(direction >= 1 ? 0 : 1);
  table_->setCellWidget(row, 4, sense);
  connect(sense, &QComboBox::currentIndexChanged, this, &ToleranceChainDialog::compute);
  compute();
}

void ToleranceChainDialog::compute() {
  std::vector<model::ChainMember> members;
  for (int row = 0; row < table_->rowCount(); ++row) {
    auto* sense = qobject_cast<QComboBox*>(table_->cellWidget(row, 4));
    if (!sense) continue;
    const QTableWidgetItem* name = table_->item(row, 0);
    members.push_back({name ? name->text() : QString(), spinValue(table_, row, 1), spinValue(table_, row, 2),
                       spinValue(table_, row, 3), sense->currentIndex() == 0 ? 1 : -1});
  }
  const model::ChainResult r = model::toleranceChain(members);
  QString text = QStringLiteral("<table>");
  text += calcResultRow(QStringLiteral("Schließmaß (Nennmaß)"),
                        formatNumber(r.nominal, 3) + QStringLiteral(" mm"));
  text += calcResultRow(QStringLiteral("Ungünstigster Fall"), limits(r.nominal, r.worstUpper, r.worstLower));
  text += calcResultRow(QStringLiteral("Statistisch (RSS)"), limits(r.nominal, r.rssUpper, r.rssLower));
  text += QStringLiteral("</table>");
  // Sums of decimal sizes leave noise of 1e-17 where the gap closes exactly
  // to 0; a gap of 0 is no collision.
  if (r.nominal + r.worstLower < -1e-9)
    text +=
        QStringLiteral(
            "<p style='color:%1'>Im ungünstigsten Fall entsteht Übermaß/Kollision (Schließmaß &lt; 0).</p>")
            .arg(Theme::instance().textError.name());
  result_->setText(text);
}

}  // namespace tvk::app
