// The projections of the views, their cache, and the services on top of them:
// mapping between view and sheet, hit test of views, callout leaders, the
// exploded arrangement, and the undo entry of every drawing edit.
#include <BRepBndLib.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>
#include <QToolButton>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>
#include <cmath>
#include <cstring>
#include <functional>
#include <utility>

#include "app/drawings/DrawingWindow.h"
#include "app/drawings/KernelWork.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/DocumentController.h"
#include "drawing/ProjectionJob.h"
#include "io/KernelGuard.h"
#include "model/Component.h"
#include "model/Document.h"

namespace tvk::app {

using drawing::P2;
using drawing::View;
using drawing::ViewProjection;

// Returned by reference from projection() when there is neither a result nor a preview, so it has
// to outlive every call.
const ViewProjection DrawingWindow::kEmpty;

namespace {

// Six significant digits for the cache keys: 0.1234567 and 0.1234568 both become 0.123457 and
// share one projection.
QString real(double value) {
  return QString::number(value, 'g', 6);
}

// The exact hidden-line removal only pays off below this many faces; counting
// stops soon after, so that large assemblies stay cheap to count.
bool exactFaces(const TopoDS_Shape& shape) {
  // 2999 faces still count as exact, 3000 do not. A face used twice in the shape is counted twice.
  int faces = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More() && faces < 5000; e.Next()) ++faces;
  return faces < 3000;
}

// Looks at the top level only: a compound holding an empty compound is not empty here. The null
// test has to come first, since the iterator needs a shape.
bool emptyShape(const TopoDS_Shape& shape) {
  return shape.IsNull() || !TopoDS_Iterator(shape).More();
}

// Bit pattern for the fingerprint of the bodies. Plus and minus zero differ in their bits but are
// the same position, so both give 0.
std::uint64_t bitsOf(double value) {
  if (value == 0) return 0;
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

std::vector<drawing::ThreadMark> threadMarks(const model::BuildState& state) {
  std::vector<drawing::ThreadMark> marks;
  for (const model::HoleMark& hole : state.threads) {
    drawing::ThreadMark mark;
    mark.origin = {hole.point.X(), hole.point.Y(), hole.point.Z()};
    mark.axis = {hole.direction.X(), hole.direction.Y(), hole.direction.Z()};
    mark.majorDiameter = hole.majorDiameter;
    mark.minorDiameter = hole.minorDiameter;
    mark.length = hole.length;
    mark.internal = hole.internal;
    mark.label = hole.label;
    marks.push_back(mark);
  }
  return marks;
}

// The wavy outline of a breakout: 241 points around the normalised rectangle.
std::vector<P2> breakoutOutline(const View& view) {
  // The two corners may have been dragged in either order.
  const P2 lo{std::min(view.breakout[0], view.breakout[2]), std::min(view.breakout[1], view.breakout[3])};
  const P2 hi{std::max(view.breakout[0], view.breakout[2]), std::max(view.breakout[1], view.breakout[3])};
  const double w = hi.x - lo.x;
  const double h = hi.y - lo.y;
  // The amplitude is 2 % of the longer side. The weights 0.6 and 0.4 keep the wave within ±1, so a
  // 100 by 50 rectangle gets an outline that strays at most 2 from its edges.
  const double a = 0.02 * std::max(w, h);
  const auto wave = [](double t) { return 0.6 * std::sin(0.9 * t) + 0.4 * std::sin(2.3 * t + 1); };
  std::vector<P2> outline;
  outline.reserve(241);
  // The four sides run round in one direction, and the wave's argument continues from side to side
  // (0, 60, 120, 180). The last side includes its end point, giving 4 × 60 + 1 points. That point
  // need not coincide with the first one; composeBreakout closes the line.
  for (int j = 0; j < 60; ++j) outline.push_back({lo.x + w * j / 60, lo.y + a * wave(j)});
  for (int k = 0; k < 60; ++k) outline.push_back({hi.x + a * wave(k + 60), lo.y + h * k / 60});
  for (int l = 0; l < 60; ++l) outline.push_back({hi.x - w * l / 60, hi.y + a * wave(l + 120)});
  for (int m = 0; m <= 60; ++m) outline.push_back({lo.x + a * wave(m + 180), hi.y - h * m / 60});
  return outline;
}

// Even-odd rule.
bool insidePolygon(const std::vector<P2>& polygon, P2 p) {
  bool inside = false;
  const std::size_t n = polygon.size();
  // Each edge runs from the previous point to this one, starting with the closing edge. An empty
  // polygon contains nothing.
  for (std::size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
    const P2 a = polygon[i], b = polygon[j];
    // The first test is true only when the edge's ends lie on different sides of p.y, so the
    // division cannot be by zero. Treating the ends half-open counts a corner on the ray once and
    // not twice.
    if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// Whether a ray through the view point towards the viewer's back meets the
// shape; a kernel failure counts as material, so that no break line is lost.
class OverMaterial {
 public:
  // Measures the shape to find how long the rays must be and loads it into the intersector once,
  // for the many points asked later. If either step fails, loaded_ stays false and every point
  // counts as material.
  OverMaterial(const TopoDS_Shape& shape, int type) : axes_(drawing::viewAxes(type)) {
    Bnd_Box box;
    loaded_ = !kernelFailure(QStringLiteral("Ausbruch"), [&] {
      BRepBndLib::Add(shape, box, true);
      intersector_.Load(shape, 1e-6);
    });
    // Without a box the default centre and length remain.
    if (box.IsVoid()) return;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const double gap = box.GetGap();
    const double dx = x1 - x0 + 2 * gap, dy = y1 - y0 + 2 * gap, dz = z1 - z0 + 2 * gap;
    centre_ = gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    // The diagonal plus 1 is longer than the distance from the centre to any corner, so a ray
    // starting that far in front of the centre begins outside the box.
    length_ = std::sqrt(dx * dx + dy * dy + dz * dz) + 1;
  }

  bool operator()(P2 p) {
    if (!loaded_) return true;
    try {
      return io::guarded([&] {
        const gp_Pnt o = axes_.Location();
        const gp_Vec n(axes_.Direction()), x(axes_.XDirection()), y(axes_.YDirection());
        const gp_Pnt point = o.Translated(p.x * x + p.y * y);
        // Depth of the box centre along the view direction, plus the length. With a diagonal of
        // 100 the ray starts 101 in front of the centre's depth and ends 101 behind it, passing
        // through the whole box.
        const double u = gp_Vec(o, centre_).Dot(n) + length_;
        intersector_.Perform(gp_Lin(point.Translated(u * n), -axes_.Direction()), 0, 2 * length_);
        // An intersection that did not finish also counts as material.
        return !intersector_.IsDone() || intersector_.NbPnt() > 0;
      });
    } catch (const Standard_Failure& failure) {
      // Asked for many points: the first failure in the log is enough.
      if (!failureLogged_) logDrawingFailure(QStringLiteral("Ausbruch"), io::failureText(failure));
      failureLogged_ = true;
      return true;
    }
  }

 private:
  gp_Ax2 axes_;
  gp_Pnt centre_{0, 0, 0};
  double length_ = 10000;
  IntCurvesFace_ShapeIntersector intersector_;
  bool loaded_ = false;
  bool failureLogged_ = false;
};

// The kernel may fail anywhere in composing a view; the view then stays empty.
template <class Compose>
ViewProjection composeGuarded(Compose compose, std::optional<QString>* failure) {
  // Filled only when compose returns; after a failure an empty projection goes back and the reason
  // is left in failure.
  ViewProjection result;
  *failure = kernelFailure(QStringLiteral("Ansicht"), [&] { result = compose(); });
  if (*failure) return {};
  return result;
}

const QString kViewFailed = QStringLiteral("Ansicht konnte nicht berechnet werden");

// The hint with the kernel's reason, so that a blank view says why.
QString viewFailedHint(const QString& reason) {
  return reason.isEmpty() ? kViewFailed : kViewFailed + QStringLiteral(": ") + reason;
}

}  // namespace

// Cache key of what decides the plain projection. Position and scale are left out, so moving a
// view costs no new projection; projection() adds the scale where hatching depends on it, and the
// circle of a detail. Type 2 with hidden lines, no section and no explosion gives "2|1|0|0"; a
// breakout from (0, 0) to (10, 5) appends "|B0,0,10,5".
QString viewGeometryKey(const View& view) {
  QString key = QStringLiteral("%1|%2|%3|%4")
                    .arg(view.type)
                    .arg(view.hidden ? 1 : 0)
                    .arg(view.section ? 1 : 0)
                    .arg(real(view.explode));
  if (view.hasBreakout)
    key += QStringLiteral("|B%1,%2,%3,%4")
               .arg(real(view.breakout[0]), real(view.breakout[1]), real(view.breakout[2]),
                    real(view.breakout[3]));
  return key;
}

// Sheet length per model length: a sheet scale of 0.5 and a view multiplier of 2 give 1.
double DrawingWindow::viewFactor(const View& view) {
  // Values read from a file may be anything; a factor outside this range
  // would overflow the mappings or make the hatching endless.
  const double s = currentSheet().scale * view.mul;
  // Must come before the clamp, which would let NaN through. Positive infinity becomes 1e6; NaN
  // and negative infinity become 1e-6.
  if (!std::isfinite(s)) return s > 0 ? 1e6 : 1e-6;
  return std::clamp(s, 1e-6, 1e6);
}

// Moves each component away from the common centre by factor times its distance from it. A
// component centred at x = 30 in an assembly centred at x = 10 moves by 10 in x for a factor of
// 0.5. Hidden bodies are measured too, so hiding one does not rearrange the others.
std::map<int, std::array<double, 3>> DrawingWindow::explodeOffsets(double factor) {
  std::map<int, std::array<double, 3>> offsets;
  const model::BuildState& state = controller_->document().finalState;
  std::map<int, Bnd_Box> components;
  Bnd_Box overall;
  for (const auto& [id, body] : state.bodies) {
    // Bodies below the component range get no offset and stay where they are.
    if (id < model::kComponentBodyBase || body.shape.IsNull()) continue;
    Bnd_Box box;
    if (kernelFailure(QStringLiteral("Explosion"),
                      [&box, &shape = body.shape] { BRepBndLib::Add(shape, box, true); }))
      continue;
    // A thousand consecutive ids belong to one component: 2005 and 2999 above the base both fall
    // to component 2. Its bodies share one box and therefore one offset, which keeps the component
    // together.
    components[(id - model::kComponentBodyBase) / 1000].Add(box);
    overall.Add(box);
  }
  // Written as a negation so that NaN also yields no offsets.
  if (!(factor > 0) || overall.IsVoid()) return offsets;
  const auto centre = [](const Bnd_Box& box) {
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    return gp_Pnt((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
  };
  const gp_Pnt middle = centre(overall);
  for (const auto& [id, body] : state.bodies) {
    if (id < model::kComponentBodyBase) continue;
    // A body that could not be measured still moves along if another body of its component could.
    const auto it = components.find((id - model::kComponentBodyBase) / 1000);
    if (it == components.end() || it->second.IsVoid()) continue;
    const gp_Pnt c = centre(it->second);
    offsets[id] = {(c.X() - middle.X()) * factor, (c.Y() - middle.Y()) * factor,
                   (c.Z() - middle.Z()) * factor};
  }
  return offsets;
}

// Builds the compound of all visible bodies, moved apart by explode, and checks on the way whether
// the bodies are still those the caches were made for. If not, it drops every projection. Callers
// therefore run it before they look into a cache, some of them for this effect alone.
TopoDS_Shape DrawingWindow::viewShape(double explode) {
  const model::Document& document = controller_->document();
  const auto offsets = explodeOffsets(explode);
  BRep_Builder builder;
  TopoDS_Compound compound;
  builder.MakeCompound(compound);
  quint64 fp = 0;
  std::vector<TopoDS_Shape> shapes;
  for (const auto& [id, body] : document.finalState.bodies) {
    if (body.shape.IsNull()) continue;
    if (const auto h = document.hidden.find(id); h != document.hidden.end() && h->second) continue;
    TopoDS_Shape shape = body.shape;
    if (const auto o = offsets.find(id); o != offsets.end()) {
      gp_Trsf move;
      move.SetTranslation(gp_Vec(o->second[0], o->second[1], o->second[2]));
      shape = shape.Moved(TopLoc_Location(move));
    }
    builder.Add(compound, shape);
    const gp_XYZ t = body.shape.Location().Transformation().TranslationPart();
    // Mixes the identity of the body's geometry with its translation, in the order of the ids. The
    // unmoved body is used, so views with different explosions agree on the fingerprint; hidden
    // bodies were skipped, so hiding one changes it.
    fp = 31 * fp + quint64(std::hash<const void*>()(body.shape.TShape().get())) +
         bitsOf(t.X() + 3 * t.Y() + 7 * t.Z());
    shapes.push_back(body.shape);
  }
  // Has to be read before the shapes are moved away below.
  const bool anyVisible = !shapes.empty();
  if (fp != bodyFingerprint) {
    // Views shown before of other bodies may now run into each other.
    if (bodyFingerprint != 0) modelChanged_ = true;
    dropProjections();
    bodyFingerprint = fp;
    // Holding the shapes keeps their geometry alive. Otherwise a new body could be allocated at a
    // freed address and pass for the old one.
    fingerprintShapes_ = std::move(shapes);
  }
  reportBodies(anyVisible);
  return compound;
}

void DrawingWindow::reportBodies(bool anyVisible) {
  QString report;
  if (!anyVisible) {
    report = QStringLiteral("Das Modell hat keine sichtbaren Körper – die Ansichten bleiben leer");
  } else {
    QStringList errors;
    // Errors of hidden components do not affect the views and are not reported.
    for (const model::Component& component : controller_->document().components)
      if (!component.hidden && !component.error.isEmpty()) errors << component.error;
    if (!errors.isEmpty())
      report = QStringLiteral("Ansichten unvollständig – ") + errors.join(QStringLiteral("; "));
  }
  // Said once when it arises, not again on every repaint.
  if (report == bodiesReport_) return;
  // An empty report is stored as well, so a problem that goes away and comes back is announced
  // again.
  bodiesReport_ = report;
  if (!report.isEmpty()) setHint(report);
}

// Forgets all that was derived from the old bodies. References handed out by projection() into the
// caches do not survive this.
void DrawingWindow::dropProjections() {
  cancelBackground();
  viewRefusal_.reset();
  geometryCache_.clear();
  previews_.clear();
  // Must follow cancelBackground(), which has just marked the background views as cancelled; they
  // would otherwise not be started for the new bodies.
  cancelled_.clear();
}

// Tells why the visible bodies cannot be projected, or returns an empty text. The answer is kept
// until the bodies change: an unset value means not checked yet, an empty one means accepted.
QString DrawingWindow::viewRefusal() {
  // Called for its fingerprint check, which resets an answer that belongs to other bodies.
  viewShape(0);
  if (viewRefusal_) return *viewRefusal_;
  viewRefusal_ = QString();
  const model::Document& document = controller_->document();
  for (const auto& [id, body] : document.finalState.bodies) {
    if (body.shape.IsNull()) continue;
    if (const auto h = document.hidden.find(id); h != document.hidden.end() && h->second) continue;
    QString reason;
    // The projection's own guard deals with such a body.
    if (kernelFailure(QStringLiteral("Körper prüfen"),
                      [&] { reason = drawing::projectionRefusal(body.shape, mostProjectedSplineSpans_); }))
      continue;
    if (!reason.isEmpty()) {
      viewRefusal_ = QStringLiteral("Körper „%1“: %2").arg(document.bodyName(id), reason);
      break;
    }
  }
  return *viewRefusal_;
}

// Stops every running job, including those not in the background. Only background views are marked
// as cancelled: projection() then shows their preview without starting them again, until an exact
// result is asked for or the bodies change.
void DrawingWindow::cancelBackground() {
  for (auto& [key, pending] : pending_) pending->job->cancel();
  // Destroying a job from inside its own delivery is not safe; later is.
  for (auto& [key, pending] : pending_) pending->job.release()->deleteLater();
  for (const auto& [key, pending] : pending_)
    if (pending->background) cancelled_.insert(key);
  // The jobs were released above, so clearing the map does not destroy them.
  pending_.clear();
  updateProgress();
}

// Returns the job already running for this key or prepares a new one: shape, cut for a section,
// signal connections, start. Its results arrive in deliver() or failProjection(), which find the
// entry by key, since it may be gone by then.
DrawingWindow::Pending& DrawingWindow::startProjection(const View& view, const QString& key) {
  if (const auto it = pending_.find(key); it != pending_.end()) return *it->second;
  auto pending = std::make_unique<Pending>();
  Pending& p = *pending;
  p.type = view.type;
  p.section = view.section;
  // The thread marks hold the positions of the assembled model and would not match bodies moved
  // apart.
  p.callouts = !(view.explode > 0);
  if (p.callouts) p.marks = threadMarks(controller_->document().finalState);
  // May drop all projections and clear pending_, so the new entry is added to the map only further
  // down.
  TopoDS_Shape shape = viewShape(view.explode);
  bool hidden = view.hidden;
  QString cutFailure;
  if (kernelFailure(QStringLiteral("Schnitt"), [&] {
        if (!view.section) return;
        p.cut = drawing::sectionCut(shape, view.type, &cutFailure);
        // Hatch lines lie 3 apart on the sheet whatever the scale: a factor of 0.5 gives a spacing
        // of 6 in the model.
        p.spacing = 3 / viewFactor(view);
        shape = p.cut;
        hidden = false;
      }))
    shape = TopoDS_Shape();
  if (!cutFailure.isEmpty()) setHint(cutFailure);
  // Counted after cutting, because the cut is what gets projected.
  const bool exact = exactFaces(shape);
  p.job = std::make_unique<drawing::ProjectionJob>(shape, view.type, hidden, exact);
  drawing::ProjectionJob* job = p.job.get();
  connect(job, &drawing::ProjectionJob::delivered, this,
          [this, key](const ViewProjection& projection, bool preview) { deliver(key, projection, preview); });
  connect(job, &drawing::ProjectionJob::failed, this,
          [this, key](const QString& message) { failProjection(key, message); });
  connect(job, &drawing::ProjectionJob::progress, this, [this, key](int percent) {
    if (const auto it = pending_.find(key); it != pending_.end()) it->second->percent = percent;
    updateProgress();
  });
  // Entered before the start so that deliver() finds it. The reference p stays valid, as moving
  // the pointer does not move the object.
  pending_.emplace(key, std::move(pending));
  job->start();
  return p;
}

// Takes a preview or the exact result of a job, adds hatching and callouts, and stores it. A
// preview leaves the job running; the exact result ends it and clears the previews it replaces.
void DrawingWindow::deliver(const QString& key, ViewProjection projection, bool preview) {
  const auto it = pending_.find(key);
  // The job was cancelled in the meantime and its result is no longer wanted.
  if (it == pending_.end()) return;
  Pending& p = *it->second;
  if (const std::optional<QString> failure = kernelFailure(QStringLiteral("Schraffur und Hinweise"), [&] {
        if (p.section) drawing::hatchSection(projection, p.cut, p.type, p.spacing);
        if (p.callouts) drawing::viewCallouts(projection, p.marks, p.type, p.section);
      }))
    setHint(viewFailedHint(*failure));
  else if (!preview && !projection.failures.isEmpty())
    // What the kernel left out of the view, with its reason; the lines it
    // could draw stay.
    setHint(projection.failures.join(QStringLiteral("; ")));
  if (preview) {
    previews_[key] = std::move(projection);
    // Ends the wait in projection(), which goes on as soon as there is something to show.
    p.preview = true;
    return;
  }
  geometryCache_[key] = std::move(projection);
  // Copied because p is destroyed with its map entry two lines below.
  const bool repaint = p.background;
  // This runs inside a signal of the job, so the job may only be deleted once control is back in
  // the event loop.
  p.job.release()->deleteLater();
  pending_.erase(it);
  // Details and breakouts built on previews are built again on the exact result.
  for (const QString& composite : compositePreviews_) previews_.erase(composite);
  compositePreviews_.clear();
  previews_.erase(key);
  updateProgress();
  if (repaint) canvas_->update();
  // What the sheet cannot show as meant is known once its views are exact;
  // asked later, outside the wait that may be delivering this.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // While other jobs are running, the last of them to finish does this work.
        if (!pending_.empty() || !ownDocument()) return;
        // Once the views of a changed model are exact: laid out again when
        // they no longer fit, as they are when they still do.
        if (std::exchange(modelChanged_, false) && !standardViewIds().empty()) {
          keepDimensionsOffViews();
          if (!fitsDrawingArea(standardViewIds()))
            runCommand([this] {
              currentSheet().scale = layoutStartScale();
              layOutAgain(true);
            });
          runCommand([this] { clearDimensionTexts(); });
        }
        reportSheetProblems();
      },
      Qt::QueuedConnection);
}

// Stores an empty projection as the final result. That ends a wait for this key and keeps every
// repaint from starting the failing job again; changed bodies give it another try.
void DrawingWindow::failProjection(const QString& key, const QString& message) {
  const auto it = pending_.find(key);
  if (it == pending_.end()) return;
  geometryCache_[key] = ViewProjection{};
  it->second->job.release()->deleteLater();
  pending_.erase(it);
  previews_.erase(key);
  setHint(viewFailedHint(message));
  updateProgress();
  canvas_->update();
}

void DrawingWindow::updateProgress() {
  // Stays at -1 until a job reports a figure; the text then has no number. With several jobs the
  // furthest one is shown, so 30 and 70 give 70 %. Jobs that someone waits for are not counted
  // here.
  int percent = -1;
  bool busy = false;
  for (const auto& [key, pending] : pending_)
    if (pending->background) {
      busy = true;
      percent = std::max(percent, pending->percent);
    }
  QString text = QStringLiteral("Genaue Ansichten werden berechnet …");
  if (percent >= 0) text += QStringLiteral(" %1 %").arg(percent);
  progressLabel_->setText(text);
  progressLabel_->setVisible(busy);
  cancelButton_->setVisible(busy);
}

void DrawingWindow::takeDeliveries(const QString& key) {
  // Handles just the calls queued for this one job, with no input, timers or painting, so it can
  // be used in the middle of a paint event. Deletions are another kind of event and stay queued.
  if (const auto it = pending_.find(key); it != pending_.end() && it->second->job)
    QCoreApplication::sendPostedEvents(it->second->job.get(), QEvent::MetaCall);
}

namespace {

// Restored however the wait ends.
struct WaitCursor {
  // Qt stacks override cursors, so each one set needs exactly one restore; a copy of this object
  // would restore twice.
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// Blocks until the exact result for key is stored or its job is gone. Returns false only if the
// user cancelled.
bool DrawingWindow::waitForFinal(const QString& key) {
  const WaitCursor cursor;
  // An invisible window, or one told to wait quietly, gets no dialog; its wait cannot be
  // cancelled.
  const bool shown = isVisible() && !quietWaits_;
  QElapsedTimer timer;
  timer.start();
  std::unique_ptr<QProgressDialog> dialog;
  bool cancelled = false;
  // Processing events below may destroy this window, so the pointer is tested before any member is
  // used.
  const QPointer<DrawingWindow> self(this);
  while (self && !geometryCache_.count(key) && pending_.count(key)) {
    // Short waits pass without a dialog flashing up.
    if (shown && !dialog && timer.elapsed() > 300) {
      dialog = std::make_unique<QProgressDialog>(QStringLiteral("Ansichten werden genau berechnet …"),
                                                 QStringLiteral("Abbrechen"), 0, 0, this);
      dialog->setWindowTitle(QStringLiteral("Zeichnung"));
      dialog->setWindowModality(Qt::ApplicationModal);
      dialog->setMinimumDuration(0);
      dialog->setAutoReset(false);
      dialog->setAutoClose(false);
      dialog->setMinimumWidth(360);
      dialog->show();
    }
    if (dialog) {
      const int percent = pending_.at(key)->percent;
      // A maximum of 0 turns the bar into a busy indicator as long as no percentage is known. The
      // value is capped at 99 because the result has not arrived yet, even when the job reports
      // 100.
      dialog->setMaximum(percent >= 0 ? 100 : 0);
      if (percent >= 0) dialog->setValue(std::min(percent, 99));
      // The modal dialog keeps every other window from input meanwhile.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      cancelled = dialog->wasCanceled();
      if (cancelled) break;
    } else {
      // Nothing but the job's own deliveries: the caller may be painting.
      takeDeliveries(key);
    }
    QThread::msleep(2);
  }
  if (cancelled && self) {
    // The exact result may still come: painting will take it then.
    if (const auto it = pending_.find(key); it != pending_.end()) it->second->background = true;
    updateProgress();
    return false;
  }
  return true;
}

// The exact projection. May block with a progress dialog and throws WaitCancelled when the user
// gives up.
const ViewProjection& DrawingWindow::geometry(const View& view) {
  return projection(view, true);
}

// The best projection available soon: exact if it is there, otherwise a preview, which deliver()
// replaces later with a repaint.
const ViewProjection& DrawingWindow::layoutGeometry(const View& view) {
  return projection(view, false);
}

// Finds or makes the projection of a view. It builds the key, refreshes the caches through
// viewShape() and looks for a final result. Details and breakouts are composed from other
// projections, which come back through this method; plain views and sections get a job. With exact
// it waits for the final result; without, it settles for a preview.
const ViewProjection& DrawingWindow::projection(const View& view, bool exact) {
  QString key;
  bool composite = false;
  // A detail's parent view without its cut-out.
  const View* parent = view.isDetail() ? findView(view.detailOf) : nullptr;
  // For a view that is no detail, or whose parent is not found, this is the view itself.
  View parentCopy = parent ? *parent : view;
  parentCopy.detailOf = 0;
  parentCopy.detailR = 0;
  if (view.isDetail()) {
    key = QStringLiteral("D") + viewGeometryKey(parentCopy) +
          QStringLiteral("|%1,%2,%3").arg(real(view.detailC.x), real(view.detailC.y), real(view.detailR));
    // The shape is not needed here, but outdated caches must go before the lookup below.
    viewShape(parentCopy.explode);
    composite = true;
  } else {
    const TopoDS_Shape shape = viewShape(view.explode);
    key = viewGeometryKey(view);
    // The hatch spacing depends on the scale, so a section at 1:1 and one at 1:2 need separate
    // entries.
    if (view.section || view.hasBreakout)
      key += QStringLiteral("|S%1").arg(real(currentSheet().scale * view.mul));
    // On a section the breakout adds nothing, as the view is already cut; it is treated as a plain
    // section.
    composite = view.hasBreakout && !view.section;
    // Nothing to project, so the empty result is final and no job is started.
    if (!composite && !geometryCache_.count(key) && emptyShape(shape)) geometryCache_[key] = ViewProjection{};
  }
  if (const auto it = geometryCache_.find(key); it != geometryCache_.end()) return it->second;

  if (composite) {
    if (!exact)
      if (const auto it = previews_.find(key); it != previews_.end()) return it->second;
    std::optional<QString> failure;
    // The composers clear this when one of their sources is still a preview.
    bool final = true;
    ViewProjection result = composeGuarded(
        [&] {
          return view.isDetail() ? composeDetail(view, parentCopy, exact, &final)
                                 : composeBreakout(view, exact, &final);
        },
        &failure);
    if (failure) setHint(viewFailedHint(*failure));
    // A failed composition is kept as final too, so that it is not tried again on every repaint.
    if (final || failure) return geometryCache_[key] = std::move(result);
    // Remembered so that deliver() discards it once an exact result comes in, and it is composed
    // again from that.
    compositePreviews_.insert(key);
    return previews_[key] = std::move(result);
  }

  // No worker is started on a body it would keep busy for minutes.
  if (const QString refusal = viewRefusal(); !refusal.isEmpty()) {
    setHint(refusal);
    return geometryCache_[key] = ViewProjection{};
  }

  if (exact) {
    // Asking for the exact result overrides an earlier cancellation.
    cancelled_.erase(key);
    startProjection(view, key);
    if (!waitForFinal(key)) throw WaitCancelled{};
    if (const auto it = geometryCache_.find(key); it != geometryCache_.end()) return it->second;
    return kEmpty;
  }

  if (!cancelled_.count(key)) {
    startProjection(view, key);
    QElapsedTimer timer;
    timer.start();
    // Gives the exact result 150 ms, so that small models appear without a preview first. After
    // that the first preview is awaited without a limit.
    while (!geometryCache_.count(key) && pending_.count(key) && timer.elapsed() < 150) {
      takeDeliveries(key);
      QThread::msleep(2);
    }
    if (const auto it = geometryCache_.find(key); it != geometryCache_.end()) return it->second;
    while (pending_.count(key) && !pending_.at(key)->preview) {
      takeDeliveries(key);
      QThread::msleep(2);
    }
    if (const auto it = geometryCache_.find(key); it != geometryCache_.end()) return it->second;
    if (const auto it = pending_.find(key); it != pending_.end()) {
      // From here on the job counts in the progress display, and its result triggers a repaint.
      it->second->background = true;
      updateProgress();
    }
  }
  // Also reached for cancelled views, which keep showing the preview they had.
  if (const auto it = previews_.find(key); it != previews_.end()) return it->second;
  return kEmpty;
}

// Cuts a circle out of the parent's projection: lines are clipped at it, and points, circles and
// callouts stay if their reference point lies inside. Works on a copy, so the parent's cached
// projection is untouched.
ViewProjection DrawingWindow::composeDetail(const View& view, const View& parentCopy, bool exact,
                                            bool* final) {
  ViewProjection result = projection(parentCopy, exact);
  *final = *final && isFinal(parentCopy);
  const P2 c = view.detailC;
  const double r = view.detailR;
  const auto within = [c, r](P2 p) { return std::hypot(p.x - c.x, p.y - c.y) <= r; };
  result.lines = drawing::clipPolylines(result.lines, within, true);
  const auto keep = [&](auto& items, auto point) {
    std::erase_if(items, [&](const auto& item) { return !within(point(item)); });
  };
  keep(result.vertices, [](P2 p) { return p; });
  keep(result.midpoints, [](P2 p) { return p; });
  keep(result.circles, [](const drawing::ViewCircle& circle) { return circle.center; });
  keep(result.callouts, [](const drawing::Callout& callout) { return callout.anchor; });
  drawing::ViewLine border;
  border.lineClass = drawing::LineThread;
  border.arc = true;
  border.center = c;
  border.radius = r;
  border.startAngle = 0;
  border.endAngle = 360;
  // 97 points in steps of 3.75°. The last is set equal to the first afterwards, because the
  // rounded sine of a full turn is not exactly 0 and the outline would stay open.
  for (int i = 0; i <= 96; ++i) {
    const double a = i * 2 * M_PI / 96;
    border.points.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  border.points.back() = border.points.front();
  // Added after the clipping, which could otherwise cut pieces out of the border through rounding.
  result.lines.push_back(std::move(border));
  // The bounds become the circle's, so that toSheet() places the circle's centre at the view's
  // position.
  result.min = {c.x - r, c.y - r};
  result.max = {c.x + r, c.y + r};
  return result;
}

// Joins two projections along the wavy outline: the plain view outside, the section inside. The
// bounds stay those of the plain view, so a breakout does not shift the view on the sheet.
ViewProjection DrawingWindow::composeBreakout(const View& view, bool exact, bool* final) {
  View plainView = view;
  plainView.hasBreakout = false;
  View sectionView = plainView;
  sectionView.section = true;
  ViewProjection result = projection(plainView, exact);
  // Both results are copies, since a further projection may change the caches they come from.
  const ViewProjection section = projection(sectionView, exact);
  *final = *final && isFinal(plainView) && isFinal(sectionView);
  const std::vector<P2> outline = breakoutOutline(view);
  const auto inside = [&outline](P2 p) { return insidePolygon(outline, p); };
  // The last argument chooses the side to keep: false the outside, true the inside.
  std::vector<drawing::ViewLine> lines = drawing::clipPolylines(result.lines, inside, false);
  for (drawing::ViewLine& line : drawing::clipPolylines(section.lines, inside, true))
    lines.push_back(std::move(line));
  drawing::ViewLine breakLine;
  breakLine.lineClass = drawing::LineThread;
  breakLine.points = outline;
  breakLine.points.push_back(outline.front());
  // The break line is drawn only where there is material behind it, not across empty space.
  OverMaterial material(viewShape(view.explode), view.type);
  // Passed by reference, because a copy would duplicate the loaded intersector and lose track of
  // whether a failure was already logged.
  for (drawing::ViewLine& line : drawing::clipPolylines({breakLine}, std::ref(material), true))
    lines.push_back(std::move(line));
  result.lines = std::move(lines);
  return result;
}

// Must build the same key as projection() does. It knows no detail circles, so it is asked about
// the source views of a composition and not about details.
bool DrawingWindow::isFinal(const View& view) {
  QString key = viewGeometryKey(view);
  if (view.section || view.hasBreakout)
    key += QStringLiteral("|S%1").arg(real(currentSheet().scale * view.mul));
  return geometryCache_.count(key) > 0;
}

// The centre of the projection's bounds lands on the view's position. With bounds from 0 to 100,
// view.x = 200 and a factor of 0.5, the point x = 80 goes to 200 + 0.5 × 30 = 215.
P2 DrawingWindow::toSheet(const View& view, P2 p) {
  const ViewProjection& g = layoutGeometry(view);
  const double s = viewFactor(view);
  return {view.x + s * (p.x - (g.min.x + g.max.x) / 2), view.y + s * (p.y - (g.min.y + g.max.y) / 2)};
}

// The inverse of toSheet(): 215 in that example gives 15 / 0.5 + 50 = 80. The factor is at least
// 1e-6, so the division holds.
P2 DrawingWindow::fromSheet(const View& view, P2 q) {
  const ViewProjection& g = layoutGeometry(view);
  const double s = viewFactor(view);
  return {(q.x - view.x) / s + (g.min.x + g.max.x) / 2, (q.y - view.y) / s + (g.min.y + g.max.y) / 2};
}

// Details are tested first, so that one lying over another view can be picked. Both passes allow 4
// sheet units around the view: a detail of radius 10 at factor 2 is hit within 24 of its centre.
// Among overlapping views of the same kind the first in the list wins.
View* DrawingWindow::viewAt(P2 q) {
  drawing::Sheet& sheet = currentSheet();
  for (View& view : sheet.views)
    if (view.isDetail() && std::hypot(q.x - view.x, q.y - view.y) <= view.detailR * viewFactor(view) + 4)
      return &view;
  for (View& view : sheet.views) {
    if (view.isDetail()) continue;
    const ViewProjection& g = layoutGeometry(view);
    const double s = viewFactor(view);
    if (std::abs(q.x - view.x) <= (g.max.x - g.min.x) * s / 2 + 4 &&
        std::abs(q.y - view.y) <= (g.max.y - g.min.y) * s / 2 + 4)
      return &view;
  }
  return nullptr;
}

// Walks from start in steps of 0.5 until it is outside the view's rectangle, then 6 further.
// Starting 10 from the right edge with direction (1, 0), it leaves at 10.5 and ends at 16.5. The
// distances assume a direction of length 1; the walk stops after 400 steps, which also ends it for
// a zero direction.
P2 DrawingWindow::leaderEnd(const View& view, const ViewProjection& projection, P2 start, P2 direction) {
  const P2 a = toSheet(view, projection.min);
  const P2 b = toSheet(view, projection.max);
  const P2 lo{std::min(a.x, b.x), std::min(a.y, b.y)};
  const P2 hi{std::max(a.x, b.x), std::max(a.y, b.y)};
  double d = 0;
  for (int i = 0; i < 400; ++i) {
    const P2 p{start.x + d * direction.x, start.y + d * direction.y};
    if (p.x < lo.x || p.x > hi.x || p.y < lo.y || p.y > hi.y) break;
    d += 0.5;
  }
  return {start.x + (d + 6) * direction.x, start.y + (d + 6) * direction.y};
}

// Called after the sheet has been changed: makes the undo entry, then brings the scale box and the
// canvas in line with the sheet.
void DrawingWindow::recordChange(const QString& label) {
  controller_->apply({Edit::Drawings, label, {}});
  // A scale missing from the list gives -1, which leaves the box without a selection.
  const int i = scaleCombo_->findData(currentSheet().scale);
  // Setting the index must not look like the user choosing a scale. The previous blocking state is
  // restored afterwards, in case a caller had blocked the signals already.
  const bool blocked = scaleCombo_->blockSignals(true);
  scaleCombo_->setCurrentIndex(i);
  scaleCombo_->blockSignals(blocked);
  titleBlockValues();
  canvas_->update();
}

}  // namespace tvk::app
