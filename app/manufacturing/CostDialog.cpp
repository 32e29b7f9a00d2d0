#include "app/manufacturing/CostDialog.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/files/ExcelExport.h"
#include "app/shell/DocumentController.h"
#include "drawing/NumberFormat.h"
#include "model/Document.h"
#include "model/MassProperties.h"
#include "model/MaterialLibrary.h"
#include "model/calculators/ManufacturingCost.h"

namespace tvk::app {

namespace {

using drawing::formatNumber;

const char* const kBatchKey = "cost/batch";
const char* const kRateKey = "cost/hourCnc";

// A stored value that is no number opens as the default; the spin box clamps
// one outside its range.
double storedNumber(const char* key, double fallback) {
  bool ok = false;
  const double value = QSettings().value(QLatin1String(key)).toDouble(&ok);
  return ok && std::isfinite(value) ? value : fallback;
}

QString defaultProcess(const model::Body& body, const QString& material) {
  if (body.isSheet) return QStringLiteral("sheet");
  const QString lower = material.toLower();
  for (const char* plastic : {"pla", "abs", "kunststoff"})
    if (lower.contains(QLatin1String(plastic))) return QStringLiteral("print");
  return QStringLiteral("cnc");
}

QTableWidgetItem* numberItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

CostDialog::CostDialog(DocumentController* controller, QWidget* parent)
    : TvkDialog(QStringLiteral("Kosten & CO₂"), QStringLiteral("cost"), parent), controller(controller) {
  auto* layout = new QVBoxLayout(body);
  auto* inputs = new QHBoxLayout;
  batch = new QSpinBox;
  batch->setRange(1, 1000000);
  batch->setValue(int(std::clamp(storedNumber(kBatchKey, 10), 1.0, 1000000.0)));
  rate = new QDoubleSpinBox;
  rate->setRange(10, 500);
  rate->setSuffix(QStringLiteral(" €/h"));
  rate->setValue(storedNumber(kRateKey, 85));
  inputs->addWidget(new QLabel(QStringLiteral("Losgröße")));
  inputs->addWidget(batch);
  inputs->addSpacing(16);
  inputs->addWidget(new QLabel(QStringLiteral("Stundensatz CNC")));
  inputs->addWidget(rate);
  inputs->addStretch();
  layout->addLayout(inputs);

  table = new QTableWidget(0, 9);
  table->setHorizontalHeaderLabels(
      {QStringLiteral("Teil"), QStringLiteral("Verfahren"), QStringLiteral("Werkstoff"),
       QStringLiteral("Masse"), QStringLiteral("Material €"), QStringLiteral("Maschine €"),
       QStringLiteral("Rüsten/Werkzeug €"), QStringLiteral("Summe €/Stück"), QStringLiteral("CO₂e kg")});
  table->verticalHeader()->hide();
  table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

  const model::Document& doc = controller->document();
  const QStringList processes = model::manufacturingProcesses();
  for (const auto& [id, b] : doc.finalState.bodies) {
    if (b.info.value(QStringLiteral("kind")).toString() == QLatin1String("flat")) continue;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, 0, new QTableWidgetItem(doc.bodyName(id)));
    auto* process = new QComboBox;
    for (const QString& entry : processes) {
      const int split = entry.indexOf(QLatin1Char('='));
      process->addItem(entry.mid(split + 1), entry.left(split));
    }
    process->setCurrentIndex(std::max(0, process->findData(defaultProcess(b, doc.appearance(id).material))));
    connect(process, &QComboBox::currentIndexChanged, this, &CostDialog::compute);
    table->setCellWidget(row, 1, process);
    bodies.append(id);

    Measure m;
    const model::MassProperties measured = model::massProperties(b.shape);
    m.volume = measured.volume;
    m.area = measured.area;
    Bnd_Box box;
    BRepBndLib::Add(b.shape, box, true);
    if (!box.IsVoid()) {
      double x0, y0, z0, x1, y1, z1;
      box.Get(x0, y0, z0, x1, y1, z1);
      m.stockVolume = (x1 - x0 + 4) * (y1 - y0 + 4) * (z1 - z0 + 2);
    }
    measures_.push_back(m);
  }
  table->setColumnWidth(1, 230);
  table->setColumnWidth(6, 150);
  // The numbers take what they need, so that the stretching name column keeps
  // the rest instead of the 100 px default of each.
  for (int column : {2, 3, 4, 5, 7, 8})
    table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
  layout->addWidget(table, 1);

  summary = new QLabel;
  summary->setTextFormat(Qt::RichText);
  layout->addWidget(summary);
  auto* hint = new QLabel(QStringLiteral(
      "Richtwerte für eine erste Einschätzung (Werkstoffpreise, Zeitspanvolumen, Stromfaktor 0,38 kg "
      "CO₂e/kWh). Für Angebote mit den eigenen Sätzen rechnen."));
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  layout->addWidget(hint);

  connect(batch, &QSpinBox::valueChanged, this, &CostDialog::compute);
  connect(rate, &QDoubleSpinBox::valueChanged, this, &CostDialog::compute);

  // The two outputs leave the dialog open.
  const auto keepOpen = [this](QPushButton* button) {
    disconnect(button, &QPushButton::clicked, this, &QDialog::reject);
    return button;
  };
  connect(keepOpen(addButton(QStringLiteral("Als CSV kopieren"), false)), &QPushButton::clicked, this,
          [this] { QApplication::clipboard()->setText(csvText()); });
  connect(keepOpen(addButton(QStringLiteral("Als Excel …"), false)), &QPushButton::clicked, this,
          &CostDialog::exportExcel);
  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  resize(1080, 520);
  compute();
}

void CostDialog::compute() {
  QSettings settings;
  settings.setValue(QLatin1String(kBatchKey), batch->value());
  settings.setValue(QLatin1String(kRateKey), rate->value());
  const model::CostRates rates{rate->value(), 120, 6, 70, 60, 40, 5, 3500, 0.3, 0.38};
  const model::Document& doc = controller->document();
  double setTotal = 0;
  double setCo2 = 0;
  for (int row = 0; row < int(bodies.size()); ++row) {
    const auto found = doc.finalState.bodies.find(bodies[row]);
    if (found == doc.finalState.bodies.end()) continue;
    const model::Body& b = found->second;
    const model::Appearance look = doc.appearance(bodies[row]);
    const model::Material* libraryMaterial = model::findMaterial(look.material);
    const Measure& m = measures_[row];
    model::CostInput in;
    in.material = look.material;
    in.density = libraryMaterial ? libraryMaterial->density : look.density;
    in.volume = m.volume;
    in.stockVolume = m.stockVolume;
    in.area = m.area;
    in.batch = batch->value();
    if (b.isSheet) {
      const double t = std::max(b.thickness, 0.1);
      in.thickness = b.thickness;
      in.bends = int(b.flanges.size());
      in.cutLength = std::max(m.area - 2 * m.volume / t, 0.0) / t;
    }
    auto* process = qobject_cast<QComboBox*>(table->cellWidget(row, 1));
    const QString key = process ? process->currentData().toString() : QStringLiteral("cnc");
    const model::CostEstimate e = model::estimateCost(key, in, rates);
    table->setItem(row, 2, new QTableWidgetItem(in.material));
    table->setItem(row, 3, numberItem(formatNumber(in.volume * in.density / 1000, 1) + QStringLiteral(" g")));
    table->setItem(row, 4, numberItem(formatNumber(e.material, 2)));
    table->setItem(row, 5, numberItem(formatNumber(e.machine, 2)));
    table->setItem(row, 6, numberItem(formatNumber(e.setup + e.tooling, 2)));
    QTableWidgetItem* total = numberItem(formatNumber(e.total, 2));
    total->setToolTip(e.note);
    table->setItem(row, 7, total);
    table->setItem(row, 8, numberItem(formatNumber(e.co2, 2)));
    setTotal += e.total;
    setCo2 += e.co2;
  }
  summary->setText(QStringLiteral("<b>Summe je Satz: %1 €</b> · Los %2 Stück: %3 € · CO₂e je Satz %4 kg")
                       .arg(formatNumber(setTotal, 2), QString::number(batch->value()),
                            formatNumber(setTotal * batch->value(), 0), formatNumber(setCo2, 2)));
}

QString CostDialog::csvText() const {
  QString text = QStringLiteral(
      "Teil;Verfahren;Werkstoff;Masse;Material €;Maschine €;Rüsten/Werkzeug €;Summe €/Stück;CO2e kg\n");
  for (int row = 0; row < table->rowCount(); ++row) {
    QStringList fields;
    for (int column = 0; column < table->columnCount(); ++column) {
      if (auto* box = qobject_cast<QComboBox*>(table->cellWidget(row, column)))
        fields << box->currentText();
      else if (const QTableWidgetItem* item = table->item(row, column))
        fields << item->text();
      else
        fields << QString();
    }
    text += fields.join(QLatin1Char(';')) + QLatin1Char('\n');
  }
  return text;
}

void CostDialog::exportExcel() {
  std::vector<QVariantList> rows;
  const QStringList lines = csvText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  for (int i = 0; i < lines.size(); ++i) {
    QVariantList cells;
    for (const QString& field : lines[i].split(QLatin1Char(';')))
      cells << (i == 0 ? QVariant(field) : parseCellValue(field));
    rows.push_back(cells);
  }
  rows.push_back({});
  rows.push_back({QStringLiteral("Losgröße %1").arg(batch->value())});
  exportTableToExcel(this, controller->title() + QStringLiteral("_Kosten"), QStringLiteral("Kosten"),
                     QStringLiteral("Kosten & CO₂ ") + controller->title(), rows);
}

}  // namespace tvk::app
