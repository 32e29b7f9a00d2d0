#include "app/analysis/SectionDialog.h"

#include "app/analysis/GuardedEvaluation.h"
#include "app/calculators/CalcWidgets.h"
#include "app/shell/DocumentController.h"
#include "app/shell/WindowContext.h"
#include "app/view/Scene.h"
#include "drawing/NumberFormat.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Origin.h"
#include "model/analysis/GeometryMeasures.h"

#include <BRep_Builder.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax3.hxx>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include <optional>

namespace tvk::app {

namespace {

constexpr int kSelectedFace = 3;

QString f(double value, int decimals) {
  return drawing::formatNumber(value, decimals);
}

QString moment(double mm4) {
  return f(mm4 / 10000, 2) + QStringLiteral(" cm⁴");
}

QString modulus(double mm3) {
  return f(mm3 / 1000, 2) + QStringLiteral(" cm³");
}

QString resultTable(const model::SectionResult& r) {
  return QStringLiteral("<table>") +
         calcResultRow(QStringLiteral("Fläche A"), f(r.area, 2) + QStringLiteral(" mm²")) +
         calcResultRow(QStringLiteral("Schwerpunkt (x, y)"),
                       QStringLiteral("%1 / %2 mm").arg(f(r.centroid.X(), 2), f(r.centroid.Y(), 2))) +
         calcResultRow(QStringLiteral("I<sub>x</sub> / I<sub>y</sub>"),
                       moment(r.ix) + QStringLiteral(" / ") + moment(r.iy)) +
         calcResultRow(QStringLiteral("I<sub>xy</sub>"), moment(r.ixy)) +
         calcResultRow(QStringLiteral("Hauptachsen I<sub>1</sub> / I<sub>2</sub>"),
                       moment(r.i1) + QStringLiteral(" / ") + moment(r.i2) +
                           QStringLiteral(" (%1°)").arg(f(r.principalAngle, 1))) +
         calcResultRow(QStringLiteral("Polares I<sub>p</sub>"), moment(r.ip)) +
         calcResultRow(QStringLiteral("W<sub>x</sub> / W<sub>y</sub>"),
                       modulus(r.wx) + QStringLiteral(" / ") + modulus(r.wy)) +
         calcResultRow(QStringLiteral("Randabstände e<sub>y</sub> / e<sub>x</sub>"),
                       QStringLiteral("%1 / %2 mm").arg(f(r.ey, 2), f(r.ex, 2))) +
         QStringLiteral("</table>");
}

// The plane of the first face pick; none without a face or for a face that
// is not planar.
std::optional<gp_Ax3> selectedFacePlane(const Scene& scene) {
  for (const Pick& pick : scene.selection()) {
    if (pick.kind != Pick::Face) continue;
    return model::planeOfPlanarFace(pick.shape);
  }
  return std::nullopt;
}

}  // namespace

SectionDialog::SectionDialog(WindowContext& context, QWidget* parent)
    : TvkDialog(QStringLiteral("Querschnittswerte"), QStringLiteral("section_props"), parent),
      context_(context),
      scene_(context.scene()) {
  setModal(false);
  auto* form = new QFormLayout(body);
  planeBox = new QComboBox;
  planeBox->addItem(QStringLiteral("XY-Ebene (Schnitt quer zu Z)"), 0);
  planeBox->addItem(QStringLiteral("XZ-Ebene (Schnitt quer zu Y)"), 1);
  planeBox->addItem(QStringLiteral("YZ-Ebene (Schnitt quer zu X)"), 2);
  planeBox->addItem(QStringLiteral("Gewählte ebene Fläche"), kSelectedFace);
  offsetSpin = calcSpinBox(0, -100000, 100000, 2, QStringLiteral("mm"), 1);
  resultLabel = calcResultLabel();
  form->addRow(QStringLiteral("Schnittebene"), planeBox);
  form->addRow(QStringLiteral("Versatz"), offsetSpin);
  form->addRow(resultLabel);
  connect(planeBox, &QComboBox::currentIndexChanged, this, &SectionDialog::compute);
  connect(offsetSpin, &QDoubleSpinBox::valueChanged, this, &SectionDialog::compute);
  connect(addButton(QStringLiteral("Schließen"), true), &QPushButton::clicked, this, &QDialog::accept);
  compute();
  resize(480, 520);
}

SectionDialog::~SectionDialog() {
  if (scene_) scene_->showBooleanPreview(TopoDS_Shape(), QStringLiteral("new"));
}

void SectionDialog::compute() {
  if (!scene_) return;
  const model::Document& document = context_.document()->document();
  TopoDS_Compound all;
  BRep_Builder builder;
  builder.MakeCompound(all);
  for (const auto& [id, solid] : document.finalState.bodies) builder.Add(all, solid.shape);

  const int choice = planeBox->currentData().toInt();
  gp_Ax3 axes;
  if (choice == kSelectedFace) {
    const std::optional<gp_Ax3> face = selectedFacePlane(*scene_);
    if (!face) {
      resultLabel->setText(QStringLiteral("Bitte zuerst eine ebene Fläche auswählen."));
      return;
    }
    axes = *face;
  } else {
    axes = model::originPlane(-1 - choice);
  }
  axes.SetLocation(axes.Location().Translated(gp_Vec(axes.Direction()) * offsetSpin->value()));

  model::SectionResult r;
  QString failure;
  const bool done = runGuarded([&] { r = model::sectionProperties(all, gp_Pln(axes)); }, failure);
  scene_->showBooleanPreview(done && r.ok ? r.section : TopoDS_Shape(), QStringLiteral("new"));
  if (!done) {
    resultLabel->setText(failure);
  } else if (!r.ok) {
    resultLabel->setText(QStringLiteral("Die Ebene schneidet keinen Körper – Versatz anpassen."));
  } else {
    resultLabel->setText(resultTable(r));
  }
}

}  // namespace tvk::app
