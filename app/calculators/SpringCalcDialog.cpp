#include "app/calculators/SpringCalcDialog.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "app/calculators/CalcWidgets.h"
#include "app/theme/Theme.h"
#include "drawing/NumberFormat.h"
#include "model/MaterialLibrary.h"
#include "model/calculators/SpringRate.h"

namespace tvk::app {

using drawing::formatNumber;

namespace {

double shearModulus(const model::Material& m) {
  return m.youngsModulus / (2 * (1 + m.poissonRatio));
}

}  // namespace

SpringCalcDialog::SpringCalcDialog(QWidget* parent)
    : TvkDialog(QStringLiteral("Federrechner (Druckfeder, EN 13906-1)"), QStringLiteral("coil"), parent) {
  auto* form = new QFormLayout(body);
  QDoubleSpinBox* wire = calcSpinBox(2, 0.1, 50, 2, QStringLiteral("mm"), 0.1);
  QDoubleSpinBox* coil = calcSpinBox(20, 1, 500, 2, QStringLiteral("mm"), 1);
  QDoubleSpinBox* coils = calcSpinBox(6, 1, 200, 1, {}, 0.5);
  QDoubleSpinBox* freeLength = calcSpinBox(40, 1, 2000, 1, QStringLiteral("mm"), 1);
  QDoubleSpinBox* travel = calcSpinBox(10, 0, 2000, 2, QStringLiteral("mm"), 1);
  // Soft materials (plastics, rubber) make no springs.
  auto* material = new QComboBox;
  for (const model::Material& m : model::materialLibrary())
    if (m.youngsModulus > 50)
      material->addItem(
          QStringLiteral("%1 (G = %2 GPa, Rm = %3 MPa)")
              .arg(m.name, formatNumber(shearModulus(m), 1), formatNumber(m.tensileStrength, 0)),
          m.name);
  material->setCurrentIndex(std::max(0, material->findData(QStringLiteral("Federstahl"))));
  QLabel* result = calcResultLabel();
  form->addRow(QStringLiteral("Drahtdurchmesser d"), wire);
  form->addRow(QStringLiteral("Mittlerer Windungs-⌀ D"), coil);
  form->addRow(QStringLiteral("Federnde Windungen n"), coils);
  form->addRow(QStringLiteral("Ungespannte Länge L₀"), freeLength);
  form->addRow(QStringLiteral("Federweg s"), travel);
  form->addRow(QStringLiteral("Werkstoff"), material);
  form->addRow(result);

  bindRecompute(this, [=] {
    double g = 81.5;
    double rm = 1700;
    if (const model::Material* m = model::findMaterial(material->currentData().toString())) {
      g = shearModulus(*m);
      rm = m->tensileStrength;
    }
    const model::SpringInput in{
        wire->value(), coil->value(), coils->value(), freeLength->value(), travel->value(), g, rm};
    // The spin boxes reach d ≥ D; such a spring cannot be wound, and calling
    // it overloaded would be wrong.
    if (in.wireDiameter >= in.coilDiameter) {
      result->setText(QStringLiteral("<p style='color:%1'>Drahtdurchmesser muss kleiner als der mittlere "
                                     "Windungsdurchmesser sein.</p>")
                          .arg(Theme::instance().textError.name()));
      return;
    }
    const model::SpringResult r = model::springRate(in);
    QString text = QStringLiteral("<table>");
    text += calcResultRow(QStringLiteral("Federrate c"), formatNumber(r.rate, 3) + QStringLiteral(" N/mm"));
    text +=
        calcResultRow(QStringLiteral("Federkraft F bei s"), formatNumber(r.force, 1) + QStringLiteral(" N"));
    text += calcResultRow(
        QStringLiteral("Wickelverhältnis w / Faktor k"),
        QStringLiteral("%1 / %2").arg(formatNumber(r.springIndex, 2), formatNumber(r.stressFactor, 3)));
    text += calcResultRow(QStringLiteral("Schubspannung τ<sub>k</sub> (zul.)"),
                          QStringLiteral("%1 MPa (%2 MPa)")
                              .arg(formatNumber(r.shearStress, 0), formatNumber(r.allowedStress, 0)));
    text += calcResultRow(QStringLiteral("Blocklänge L<sub>c</sub>"),
                          formatNumber(r.solidLength, 2) + QStringLiteral(" mm"));
    text += calcResultRow(
        QStringLiteral("Größter Federweg / Kraft"),
        QStringLiteral("%1 mm / %2 N").arg(formatNumber(r.maxTravel, 2), formatNumber(r.maxForce, 1)));
    text += QStringLiteral("</table>");
    if (!r.ok)
      text += QStringLiteral(
                  "<p style='color:%1'>Überlastet: Spannung zu hoch oder Federweg größer als bis zur "
                  "Blocklänge.</p>")
                  .arg(Theme::instance().textError.name());
    if (r.springIndex < 4 || r.springIndex > 20)
      text +=
          QStringLiteral("<p style='color:%1'>Wickelverhältnis außerhalb 4 … 20 – schwer herstellbar.</p>")
              .arg(Theme::instance().textWarning.name());
    result->setText(text);
  });
  for (QDoubleSpinBox* box : {wire, coil, coils, freeLength, travel})
    connect(box, &QDoubleSpinBox::valueChanged, this, &SpringCalcDialog::compute);
  connect(material, &QComboBox::currentIndexChanged, this, &SpringCalcDialog::compute);
  compute();

  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  resize(540, 640);
}

void SpringCalcDialog::compute() {
  runRecompute(this);
}

}  // namespace tvk::app
