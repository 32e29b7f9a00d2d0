#include "app/assembly/MoveComponentDialog.h"

#include "app/assembly/MatePanel.h"
#include "app/dialogs/InitialSize.h"
#include "app/shell/DocumentController.h"
#include "io/KernelGuard.h"
#include "model/Document.h"
#include "model/ModelRange.h"
#include "model/ShapeOps.h"
#include "sketch/Angles.h"

#include <Bnd_Box.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tvk::app {

namespace {

const char* const kFieldLabels[] = {"X (mm)",        "Y (mm)",        "Z (mm)",
                                    "Drehung X (°)", "Drehung Y (°)", "Drehung Z (°)"};

// The middle of the component's bounding box where it stands now; the origin
// when its geometry cannot be had.
gp_Pnt placedCentre(const model::Document& document, const model::Component& component) {
  Bnd_Box box;
  try {
    io::guarded([&] {
      const gp_Trsf placement = component.trsf();
      for (const model::NamedShape& shape : document.componentShape(component, nullptr))
        model::addToBox(model::transformShape(shape.shape, placement), box);
    });
  } catch (...) {
    io::logFailure("Mitte der Komponente");  // the origin stands in
    box.SetVoid();
  }
  if (box.IsVoid()) return gp::Origin();
  return gp_Pnt((box.CornerMin().XYZ() + box.CornerMax().XYZ()) / 2);
}

// The name as one word in the wrapped hint: "lagerbock:1" may otherwise break
// after its colon, and "Welle 2" at its blank.
QString unbroken(const QString& name) {
  QString glued;
  for (const QChar c : name) {
    if (!glued.isEmpty() && !glued.back().isHighSurrogate()) glued += QChar(0x2060);  // word joiner
    glued += c == u' ' ? QChar(0x00A0) : c;
  }
  return glued;
}

}  // namespace

MoveComponentDialog::MoveComponentDialog(DocumentController* controller, int componentId, QWidget* parent)
    : TvkDialog(QStringLiteral("Komponente bewegen"), QStringLiteral("move"), parent),
      controller_(controller),
      componentId_(componentId) {
  auto* form = new QFormLayout(body);
  const model::Component* component = controller->document().findComponent(componentId);
  hint_ =
      new QLabel(component ? QStringLiteral("Verschiebung und Drehung relativ zur aktuellen Lage von „%1“. "
                                            "Beziehungen haben Vorrang.")
                                 .arg(unbroken(component->name))
                           : QString(),
                 body);
  hint_->setObjectName(QStringLiteral("Hint"));
  hint_->setWordWrap(true);
  form->addRow(hint_);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    fields_[i] = new QLineEdit(QStringLiteral("0"), body);
    fields_[i]->setObjectName(QStringLiteral("ValueEdit"));
    form->addRow(QString::fromUtf8(kFieldLabels[i]), fields_[i]);
  }
  addButton(QStringLiteral("Abbrechen"), false);
  connect(addButton(QStringLiteral("Bewegen"), true), &QPushButton::clicked, this,
          &MoveComponentDialog::apply);
  setInitialSize(*this, 420, 380);
}

MoveComponentDialog::~MoveComponentDialog() = default;

void MoveComponentDialog::apply() {
  model::Document& document = controller_->document();
  model::Component* component = document.findComponent(componentId_);
  if (!component) {
    reject();
    return;
  }
  std::array<double, 6> values{};
  const gp_Pnt centre = placedCentre(document, *component);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    QString error;
    std::optional<double> value = document.tryEvalFinite(fields_[i]->text(), &error);
    // A shift, and where it takes the component, must stay within the model.
    if (value && i < 3) {
      error = model::outsideModelRange(*value);
      if (error.isEmpty()) error = model::outsideModelRange(centre.Coord(int(i) + 1) + *value);
      if (!error.isEmpty()) value.reset();
    }
    if (!value) {
      hint_->setText(
          QStringLiteral("Ungültiger Wert bei „%1“: %2").arg(QString::fromUtf8(kFieldLabels[i]), error));
      hint_->setObjectName(QStringLiteral("ErrorText"));
      repolish(hint_);
      fields_[i]->setFocus();
      fields_[i]->selectAll();
      return;
    }
    values[i] = *value;
  }
  const auto turn = [&centre](const gp_Dir& axis, double degrees) {
    gp_Trsf rotation;
    rotation.SetRotation(gp_Ax1(centre, axis), toRadians(degrees));
    return rotation;
  };
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(values[0], values[1], values[2]));
  // The turns about X, then Y, then Z, all through the old centre, then the shift.
  const gp_Trsf placement = shift * turn(gp::DZ(), values[5]) * turn(gp::DY(), values[4]) *
                            turn(gp::DX(), values[3]) * component->trsf();
  component->setPlacement(placement);
  controller_->commit(QStringLiteral("Komponente bewegen"));
  accept();
}

}  // namespace tvk::app
