#include "app/calculators/BoltCalcDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "app/calculators/CalcWidgets.h"
#include "drawing/NumberFormat.h"
#include "model/ThreadTable.h"
#include "model/calculators/BoltPreload.h"

namespace tvk::app {

using drawing::formatNumber;

BoltCalcDialog::BoltCalcDialog(QWidget* parent)
    : TvkDialog(QStringLiteral("Schraubenrechner (VDI 2230)"), QStringLiteral("bolt"), parent) {
  auto* form = new QFormLayout(body);
  auto* thread = new QComboBox;
  for (const model::ThreadSize& row : model::threadTable())
    thread->addItem(model::threadLabel(row), QString::fromLatin1(row.name));
  thread->setCurrentText(QStringLiteral("M8"));
  auto* head = new QComboBox;
  head->addItem(QStringLiteral("Sechskantkopf (ISO 4017)"), true);
  head->addItem(QStringLiteral("Zylinderkopf (ISO 4762)"), false);
  auto* strength = new QComboBox;
  strength->addItems(model::boltStrengthClasses());
  strength->setCurrentText(QStringLiteral("8.8"));
  QDoubleSpinBox* threadFriction = calcSpinBox(0.12, 0.04, 0.3, 2, {}, 0.01);
  QDoubleSpinBox* headFriction = calcSpinBox(0.12, 0.04, 0.3, 2, {}, 0.01);
  QDoubleSpinBox* utilisation = calcSpinBox(90, 50, 100, 0, QStringLiteral("%"), 1);
  QLabel* result = calcResultLabel();
  auto* hint = new QLabel(QStringLiteral(
      "Reibwerte: 0,08 geschmiert (MoS₂), 0,12 leicht geölt (Standard), 0,14 trocken/verzinkt. "
      "Vereinfacht nach VDI 2230 Blatt 1 – Montagevorspannkraft ohne Setzbeträge und Betriebslast."));
  hint->setObjectName(QStringLiteral("Hint"));
  hint->setWordWrap(true);
  form->addRow(QStringLiteral("Gewinde"), thread);
  form->addRow(QStringLiteral("Kopfform"), head);
  form->addRow(QStringLiteral("Festigkeitsklasse"), strength);
  form->addRow(QStringLiteral("Reibwert Gewinde µG"), threadFriction);
  form->addRow(QStringLiteral("Reibwert Kopf µK"), headFriction);
  form->addRow(QStringLiteral("Ausnutzung Streckgrenze ν"), utilisation);
  form->addRow(result);
  form->addRow(hint);

  bindRecompute(this, [=] {
    const model::ThreadSize* row = model::findThread(thread->currentData().toString());
    if (!row) return;
    model::BoltInput in;
    in.diameter = row->diameter;
    in.pitch = row->pitch;
    in.headDiameter = model::headBearingDiameter(row->diameter, head->currentData().toBool());
    in.holeDiameter = row->clearanceHole;
    in.strengthClass = strength->currentText();
    in.frictionThread = threadFriction->value();
    in.frictionHead = headFriction->value();
    in.utilisation = utilisation->value() / 100;
    const model::BoltResult r = model::boltPreload(in);
    QString text = QStringLiteral("<table>");
    text += calcResultRow(QStringLiteral("Spannungsquerschnitt A<sub>S</sub>"),
                          formatNumber(r.stressArea, 1) + QStringLiteral(" mm²"));
    text += calcResultRow(QStringLiteral("Streckgrenze R<sub>p0,2</sub> / R<sub>m</sub>"),
                          QStringLiteral("%1 / %2 MPa")
                              .arg(formatNumber(r.yieldStrength, 0), formatNumber(r.tensileStrength, 0)));
    text += calcResultRow(QStringLiteral("Vorspannkraft F<sub>M,zul</sub>"),
                          formatNumber(r.preload / 1000, 1) + QStringLiteral(" kN"));
    text += calcResultRow(QStringLiteral("Anziehmoment M<sub>A</sub>"),
                          QStringLiteral("<span style='font-size:16px'>") + formatNumber(r.torque, 1) +
                              QStringLiteral(" N·m</span>"));
    text += calcResultRow(QStringLiteral("Zugspannung in A<sub>S</sub>"),
                          formatNumber(r.tensileStress, 0) + QStringLiteral(" MPa"));
    result->setText(text + QStringLiteral("</table>"));
  });
  for (QComboBox* box : {thread, head, strength})
    connect(box, &QComboBox::currentIndexChanged, this, &BoltCalcDialog::compute);
  for (QDoubleSpinBox* box : {threadFriction, headFriction, utilisation})
    connect(box, &QDoubleSpinBox::valueChanged, this, &BoltCalcDialog::compute);
  compute();

  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  resize(520, 620);
}

void BoltCalcDialog::compute() {
  runRecompute(this);
}

}  // namespace tvk::app
