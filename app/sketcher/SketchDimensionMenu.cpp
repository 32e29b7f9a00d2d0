// The context-menu actions of a dimension.
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchEditor.h"
#include "app/theme/Theme.h"
#include "sketch/Equations.h"
#include "sketch/Solver.h"

#include <QMenu>

#include <cmath>

namespace tvk::app {

namespace {

sketch::Constraint* findDimension(sketch::Sketch* s, int id) {
  sketch::Constraint* c = s ? s->findConstraint(id) : nullptr;
  return c && sketch::isDimensional(c->type) ? c : nullptr;
}

}  // namespace

void SketchEditor::showDimensionMenu(QMenu* menu, int dimensionId) {
  const sketch::Constraint* dimension = findDimension(sketch(), dimensionId);
  if (!dimension) return;
  const Theme& theme = Theme::instance();
  const auto add = [&](const QIcon& icon, const QString& label, void (SketchEditor::*action)(int)) {
    connect(menu->addAction(icon, label), &QAction::triggered, this,
            [this, action, dimensionId] { (this->*action)(dimensionId); });
  };
  if (!dimension->driven)
    add(theme.icon(QStringLiteral("dimension")), QStringLiteral("Wert bearbeiten …"),
        &SketchEditor::openValueEditor);
  add({},
      dimension->driven ? QStringLiteral("Als steuerndes Maß")
                        : QStringLiteral("Als Referenzmaß (nur anzeigen)"),
      &SketchEditor::toggleReference);
  if (dimension->type == sketch::Radius)
    add({}, QStringLiteral("Als Durchmesser bemaßen"), &SketchEditor::swapRadiusDiameter);
  else if (dimension->type == sketch::Diameter)
    add({}, QStringLiteral("Als Radius bemaßen"), &SketchEditor::swapRadiusDiameter);
  menu->addSeparator();
  add(theme.icon(QStringLiteral("delete"), theme.danger), QStringLiteral("Maß löschen"),
      &SketchEditor::deleteDimension);
}

void SketchEditor::toggleReference(int dimensionId) {
  sketch::Sketch* s = sketch();
  sketch::Constraint* dimension = findDimension(s, dimensionId);
  if (!dimension) return;
  if (dimension->driven) {
    sketch::Constraint driving = *dimension;
    driving.driven = false;
    const double measured = sketch::measureConstraint(*s, *dimension);
    driving.value = dimension->type == sketch::Angle ? measured : std::abs(measured);
    if (sketch::wouldOverconstrain(*s, driving)) {
      context_->showToast(
          QStringLiteral("Das Maß würde die Skizze überbestimmen – zuerst eine andere Bedingung lösen"),
          true);
      return;
    }
    pushUndo();
    dimension->driven = false;
    dimension->value = driving.value;
  } else {
    pushUndo();
    dimension->driven = true;
    dimension->expression.clear();
  }
  refresh();
}

void SketchEditor::swapRadiusDiameter(int dimensionId) {
  sketch::Constraint* dimension = findDimension(sketch(), dimensionId);
  if (!dimension || (dimension->type != sketch::Radius && dimension->type != sketch::Diameter)) return;
  pushUndo();
  const bool toDiameter = dimension->type == sketch::Radius;
  dimension->type = toDiameter ? sketch::Diameter : sketch::Radius;
  dimension->value *= toDiameter ? 2 : 0.5;
  if (!dimension->expression.empty())
    dimension->expression = "(" + dimension->expression + (toDiameter ? ")*2" : ")/2");
  refresh();
}

void SketchEditor::deleteDimension(int dimensionId) {
  sketch::Sketch* s = sketch();
  if (!findDimension(s, dimensionId)) return;
  pushUndo();
  s->removeConstraint(dimensionId);
  selectedConstraints_.erase(dimensionId);
  refresh();
}

}  // namespace tvk::app
