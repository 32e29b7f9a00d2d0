// Copying the selection through a point mapping: mirror, offset and patterns.
#include "app/shell/DocumentController.h"
#include "app/shell/TvkDialog.h"
#include "app/shell/WindowContext.h"
#include "app/sketcher/SketchEditor.h"
#include "model/Document.h"
#include "sketch/Angles.h"
#include "sketch/CurveChains.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tvk::app {

namespace {

using sketch::Vec2;

// Below this an offset distance means nothing.
constexpr double kNoDistance = 1e-9;
// An axis line shorter than this is refused, because mirrorAbout divides by the length to get the
// unit direction.
constexpr double kShortAxis = 1e-12;
// Share of the axis length within which a point counts as lying on it.
constexpr double kOnAxis = 1e-7;
constexpr int kPatternDialogWidth = 420;

// u must have length one. Twice the part of d along u, minus d itself, keeps the component along
// the axis and flips the one across it. With a at the origin and u = (1, 0), the point (3, 2)
// gives (6, 0) - (3, 2) = (3, -2).
SketchEditor::PointMapping mirrorMapping(Vec2 a, Vec2 u) {
  return [a, u](Vec2 p) {
    const Vec2 d = p - a;
    return a + u * (2 * sketch::dot(d, u)) - d;
  };
}

SketchEditor::PointMapping translation(double dx, double dy) {
  return [dx, dy](Vec2 p) { return p + Vec2{dx, dy}; };
}

// Takes radians, positive turning from x towards y. Sine and cosine are worked out once and
// captured by value, so the mapping can outlive this call. About (1, 0) by a quarter turn, (2, 0)
// has d = (1, 0), which becomes (0, 1), so the result is (1, 1).
SketchEditor::PointMapping rotation(Vec2 c, double angle) {
  const double cosine = std::cos(angle);
  const double sine = std::sin(angle);
  return [c, cosine, sine](Vec2 p) {
    const Vec2 d = p - c;
    return c + Vec2{d.x * cosine - d.y * sine, d.x * sine + d.y * cosine};
  };
}

// The pattern dialog's fields, fresh each time.
struct PatternForm {
  // Must stay the first member: members are initialised in declaration order, and count() and
  // number() create the fields below on dialog.body.
  TvkDialog dialog;
  QComboBox* mode;
  QSpinBox* countX;
  QDoubleSpinBox* stepX;
  QSpinBox* countY;
  QDoubleSpinBox* stepY;
  QSpinBox* countCircle;
  QDoubleSpinBox* totalAngle;

  PatternForm(QWidget* parent, bool centreChosen)
      : dialog(QStringLiteral("Skizzenmuster"), QStringLiteral("pattern_rect"), parent),
        mode(new QComboBox(dialog.body)),
        countX(count(3)),
        stepX(number(20, QStringLiteral(" mm"))),
        countY(count(1)),
        stepY(number(20, QStringLiteral(" mm"))),
        countCircle(count(6)),
        totalAngle(number(360, QStringLiteral(" °"))) {
    auto* form = new QFormLayout(dialog.body);
    mode->addItems({QStringLiteral("Rechteckig (Reihen und Spalten)"), QStringLiteral("Kreisförmig")});
    form->addRow(QStringLiteral("Art"), mode);
    form->addRow(QStringLiteral("Anzahl in X"), countX);
    form->addRow(QStringLiteral("Abstand X"), stepX);
    form->addRow(QStringLiteral("Anzahl in Y"), countY);
    form->addRow(QStringLiteral("Abstand Y"), stepY);
    form->addRow(QStringLiteral("Anzahl im Kreis"), countCircle);
    form->addRow(QStringLiteral("Gesamtwinkel"), totalAngle);
    auto* hint = new QLabel(centreChosen ? QStringLiteral("Mitte: gewählter Punkt")
                                         : QStringLiteral("Mitte: Skizzenursprung (für eine andere Mitte "
                                                          "einen Punkt mitwählen)"),
                            dialog.body);
    hint->setObjectName(QStringLiteral("Hint"));
    hint->setWordWrap(true);
    form->addRow(hint);
    // Receives the combo box index, 0 for rectangular and 1 for circular. The hint goes with the
    // circular rows because only that mode uses a centre.
    const auto showMode = [this, form, hint](int circular) {
      for (QWidget* w : {static_cast<QWidget*>(countX), static_cast<QWidget*>(stepX),
                         static_cast<QWidget*>(countY), static_cast<QWidget*>(stepY)})
        form->setRowVisible(w, circular == 0);
      for (QWidget* w : {static_cast<QWidget*>(countCircle), static_cast<QWidget*>(totalAngle),
                         static_cast<QWidget*>(hint)})
        form->setRowVisible(w, circular == 1);
    };
    // The signal reports changes only, so the initial mode has to be applied by hand. This also
    // precedes the resize below, which takes its height from the form's content.
    showMode(0);
    QObject::connect(mode, &QComboBox::currentIndexChanged, &dialog, showMode);
    dialog.addButton(QStringLiteral("Abbrechen"), false);
    QPushButton* create = dialog.addButton(QStringLiteral("Erzeugen"), true);
    QObject::connect(create, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.resize(kPatternDialogWidth, dialog.minimumSizeHint().height());
  }

  QSpinBox* count(int value) {
    auto* field = new QSpinBox(dialog.body);
    // A minimum of 1 stands for the original alone, so patternSelection never has to deal with a
    // count of zero.
    field->setRange(1, 200);
    field->setValue(value);
    return field;
  }
  QDoubleSpinBox* number(double value, const QString& suffix) {
    auto* field = new QDoubleSpinBox(dialog.body);
    // Negative steps place copies the other way, and a negative angle turns clockwise. The range
    // has to be set before the value, since a spin box clamps to its current range and the default
    // one would cut 360 down.
    field->setRange(-100000, 100000);
    field->setDecimals(3);
    field->setSuffix(suffix);
    field->setValue(value);
    return field;
  }
};

}  // namespace

// Returns the copy's id for each copied entity, keyed by its source. Entries already in pointMap
// are reused instead of mapped, and on return it also holds the points copied here. Undo steps and
// refreshing are left to the caller. reverseArcs is for mappings that flip orientation, such as a
// mirror.
std::map<int, int> SketchEditor::copyEntities(const std::vector<int>& ids, const PointMapping& mapping,
                                              bool reverseArcs, std::map<int, int>* pointMap) {
  std::map<int, int> copies;
  sketch::Sketch* s = sketch();
  if (!s) return copies;
  std::map<int, int> points = pointMap ? *pointMap : std::map<int, int>{};
  // Points shared by several copied curves stay shared among the copies.
  const auto mapPoint = [&](int id) {
    if (const auto found = points.find(id); found != points.end()) return found->second;
    const int copy = s->addPoint(mapping(s->pointPos(id)), true);
    points[id] = copy;
    return copy;
  };
  for (const int id : ids) {
    const sketch::Entity* found = s->findEntity(id);
    if (!found) continue;
    const sketch::Entity e = *found;  // the list grows below
    int copy = -1;
    switch (e.kind) {
      case sketch::Point:
        // An owned point is copied through mapPoint along with its curve, so copying it here as
        // well would double it.
        if (e.owned) continue;
        copy = s->addPoint(mapping(s->pointPos(id)), false);
        // Recorded so that later curves in the list attach to this copy and mirrorAbout can tie
        // the pair together.
        points[id] = copy;
        break;
      case sketch::Line:
        copy = s->addLine(mapPoint(e.point0), mapPoint(e.point1), e.construction);
        break;
      case sketch::Circle:
        // The radius is taken over unscaled, as is the ellipse's parameter below, so a mapping
        // must preserve lengths.
        copy = s->addCircle(mapPoint(e.point0), s->radius(id), e.construction);
        break;
      case sketch::Arc: {
        const int centre = mapPoint(e.point0);
        const int start = mapPoint(e.point1);
        const int end = mapPoint(e.point2);
        // Arcs run counter-clockwise from start to end, and a mirror reverses that sense. A
        // quarter arc from (1, 0) to (0, 1) mirrored on the x axis has ends (1, 0) and (0, -1);
        // without the swap it would become the three-quarter arc.
        copy = reverseArcs ? s->addArc(centre, end, start, e.construction)
                           : s->addArc(centre, start, end, e.construction);
        break;
      }
      case sketch::Ellipse:
        copy = s->addEllipse(mapPoint(e.point0), mapPoint(e.point1), s->params.at(e.param0), e.construction);
        break;
      case sketch::Spline: {
        std::vector<std::int32_t> through;
        for (const int p : e.splinePoints) through.push_back(mapPoint(p));
        copy = s->addSpline(through, e.closed, e.construction);
        break;
      }
      default:
        break;
    }
    // A kind the switch does not handle leaves -1 and gets no entry.
    if (copy >= 0) copies[id] = copy;
  }
  if (pointMap) *pointMap = points;
  return copies;
}

// Stores the selection in mirrorList() before changing tools, so mirrorAbout has its sources once
// the axis is known. With nothing selected the tool stays as it is.
void SketchEditor::startMirror() {
  mirrorList().assign(selectedEntities_.begin(), selectedEntities_.end());
  if (mirrorList().empty()) {
    context_->showToast(QStringLiteral("Zuerst die Elemente wählen, die gespiegelt werden sollen"), true);
    return;
  }
  setTool(MirrorAxis);
}

void SketchEditor::mirrorAbout(int axisLineId) {
  sketch::Sketch* s = sketch();
  const sketch::Entity* axis = s ? s->findEntity(axisLineId) : nullptr;
  if (!axis || axis->kind != sketch::Line || mirrorList().empty()) return;
  const Vec2 a = s->pointPos(axis->point0);
  const Vec2 b = s->pointPos(axis->point1);
  const double length = (b - a).length();
  if (length < kShortAxis) return;
  const Vec2 u = (b - a) / length;
  std::vector<int> ids;
  // Leaves out the axis itself and ids whose entity no longer exists.
  for (const int id : mirrorList())
    if (id != axisLineId && s->findEntity(id)) ids.push_back(id);

  // Comes after the refusals above, so a refused mirror leaves no undo step.
  pushUndo();
  // Points on the axis are their own mirror images and stay shared.
  const double tolerance = std::max(1.0, length) * kOnAxis;
  // Seeded with on-axis points mapped to themselves, which makes copyEntities reuse them. As u has
  // length one, the cross product is the distance from the axis. An axis of length 50 allows 5e-6,
  // and one shorter than 1 allows 1e-7.
  std::map<int, int> points;
  std::set<int> onAxis;
  for (const int id : ids)
    for (const int p : s->pointIds(id))
      if (std::abs(sketch::cross(s->pointPos(p) - a, u)) < tolerance) {
        points[p] = p;
        onAxis.insert(p);
      }
  const std::map<int, int> copies = copyEntities(ids, mirrorMapping(a, u), true, &points);
  // A point on the axis gets no symmetry constraint. The separate onAxis set is needed because
  // copyEntities can overwrite a seeded entry when the point is itself a free point in the list.
  for (const auto& [source, copy] : points)
    if (source != copy && !onAxis.count(source))
      s->addConstraint(sketch::Symmetric, source, copy, axisLineId);
  // Symmetry ties only a circle's centre, so its radius needs a constraint of its own.
  for (const auto& [source, copy] : copies)
    if (s->findEntity(source)->kind == sketch::Circle) s->addConstraint(sketch::Equal, source, copy);

  selectedEntities_.clear();
  for (const auto& entry : copies) selectedEntities_.insert(entry.second);
  // An empty list makes mirrorAbout return early until startMirror fills it again.
  mirrorList().clear();
  setTool(Select);
  refresh();
  context_->showToast(
      QStringLiteral("%1 Element(e) gespiegelt – Kopien bleiben symmetrisch").arg(copies.size()), false);
}

void SketchEditor::offsetSelection() {
  sketch::Sketch* s = sketch();
  if (!s) return;
  std::vector<std::int32_t> curves;
  for (const int id : selectedEntities_) {
    const sketch::Entity* e = s->findEntity(id);
    if (e && e->kind != sketch::Point) curves.push_back(id);
  }
  if (curves.empty()) {
    context_->showToast(QStringLiteral("Zuerst Kurven wählen (z. B. eine geschlossene Kontur)"), true);
    return;
  }
  bool ok = false;
  const QString text = promptText(
      context_->parent(), QStringLiteral("Versatz"),
      QStringLiteral("Abstand in mm (positiv = nach außen, negativ = nach innen)"), QStringLiteral("2"), &ok);
  if (!ok) return;
  // An infinite or undefined distance is no distance either.
  const std::optional<double> distance = context_->document()->document().tryEvalFinite(text);
  if (!distance || std::abs(*distance) < kNoDistance) return;
  s = sketch();  // the prompt ran an event loop
  if (!s) return;

  // Kept so that a failed offset can put the history back as it was before pushUndo.
  const std::vector<QJsonObject> redo = redoStack_;
  pushUndo();
  std::string error;
  const std::vector<std::int32_t> made = sketch::offsetCurves(*s, curves, *distance, &error);
  if (made.empty()) {
    // Nothing was made, so the step just pushed is dropped and the saved redo steps return.
    undoStack_.pop_back();
    redoStack_ = redo;
    context_->showToast(QString::fromStdString(error), true);
    return;
  }
  selectedEntities_ = std::set<int>(made.begin(), made.end());
  refresh();
}

// With at least two things selected, the free point with the lowest id becomes the centre and is
// not copied; further free points are copied like curves. A point selected alone is copied itself.
void SketchEditor::patternSelection() {
  sketch::Sketch* s = sketch();
  if (!s) return;
  int centre = -1;
  std::vector<int> ids;
  for (const int id : selectedEntities_) {
    const sketch::Entity* e = s->findEntity(id);
    if (!e) continue;
    if (centre < 0 && selectedEntities_.size() >= 2 && e->kind == sketch::Point && !e->owned)
      centre = id;
    else
      ids.push_back(id);
  }
  if (ids.empty()) {
    context_->showToast(QStringLiteral("Zuerst die Elemente wählen, die vervielfältigt werden sollen"), true);
    return;
  }
  PatternForm form(context_->parent(), centre >= 0);
  if (form.dialog.exec() != QDialog::Accepted) return;
  s = sketch();  // the dialog ran an event loop
  if (!s) return;

  // One step covers the whole pattern, and cancelling the dialog leaves none.
  pushUndo();
  int passes = 0;
  if (form.mode->currentIndex() == 0) {
    for (int i = 0; i < form.countX->value(); ++i)
      for (int j = 0; j < form.countY->value(); ++j) {
        if (i == 0 && j == 0) continue;
        // Each copy is made from the originals with its full displacement, so rounding does not
        // add up from one to the next. Cell (0, 0) is the original, so 3 by 2 makes 5 copies.
        copyEntities(ids, translation(i * form.stepX->value(), j * form.stepY->value()), false, nullptr);
        ++passes;
      }
  } else {
    const Vec2 c = centre >= 0 ? s->pointPos(centre) : Vec2{};
    const int n = form.countCircle->value();
    const double total = form.totalAngle->value();
    // A full turn fills the circle; any other angle puts the last copy on it.
    const bool fullTurn = std::abs(std::abs(total) - 360) < 1e-9;
    // Six over 360° gives steps of 60°, with copies at 60° to 300°; dividing by 5 would put the
    // last one back on the original. Four over 90° gives 30°, with the last copy at 90°. A count
    // of 1 avoids dividing by zero, and the loop then makes nothing.
    const double step = n > 1 ? (fullTurn ? total / n : total / (n - 1)) : 0;
    for (int i = 1; i < n; ++i) {
      copyEntities(ids, rotation(c, i * step * kRadiansPerDegree), false, nullptr);
      ++passes;
    }
  }
  refresh();
  context_->showToast(QStringLiteral("%1 Kopien erzeugt").arg(passes), false);
}

}  // namespace tvk::app
