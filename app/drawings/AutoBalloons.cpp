// Balloons for every row of the parts list, set on a ring around one view in
// the order in which their bodies lie around it.
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Standard_Failure.hxx>
#include <gp_Ax2.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "io/KernelGuard.h"
#include "model/Document.h"

namespace tvk::app {

using drawing::P2;
using drawing::View;

namespace {

constexpr double kRingGap = 14;
constexpr double kMinSpacing = 11;
constexpr double kSideTolerance = 1e-6;

struct Candidate {
  P2 point;  // view coordinates
  double ring = 0;
  QString number;
};

// The rectangle around the view, grown by the gap on every side; positions
// along it run counter-clockwise from the lower right corner.
struct Ring {
  P2 c;
  double hx = 0;
  double hy = 0;
  double length() const { return 4 * (hx + hy); }

  double coordinate(P2 v) const {
    if (std::hypot(v.x, v.y) < 1e-9) v = {0, 1};
    const double tx = std::abs(v.x) > 1e-12 ? hx / std::abs(v.x) : 1e18;
    const double ty = std::abs(v.y) > 1e-12 ? hy / std::abs(v.y) : 1e18;
    const double t = std::min(tx, ty);
    const P2 q{t * v.x, t * v.y};
    if (std::abs(q.x - hx) <= kSideTolerance) return q.y + hy;
    if (std::abs(q.y - hy) <= kSideTolerance) return (hx - q.x) + 2 * hy;
    if (std::abs(q.x + hx) <= kSideTolerance) return (hy - q.y) + 2 * hx + 2 * hy;
    return q.x + hx + 4 * hy + 2 * hx;
  }

  P2 point(double u) const {
    const double l = length();
    u = std::fmod(u, l);
    if (u < 0) u += l;
    if (u < 2 * hy) return {c.x + hx, c.y + u - hy};
    u -= 2 * hy;
    if (u < 2 * hx) return {c.x + hx - u, c.y + hy};
    u -= 2 * hx;
    if (u < 2 * hy) return {c.x - hx, c.y + hy - u};
    u -= 2 * hy;
    return {c.x + u - hx, c.y - hy};
  }
};

// Where a line from in front of the body's box centre, along the viewing
// direction, first meets the body; the centre when it meets nothing.
gp_Pnt facingPoint(const TopoDS_Shape& shape, const gp_Pnt& centre, double diagonal,
                   const gp_Dir& towardsViewer) {
  const double reach = 2 * diagonal + 1;
  const gp_Pnt start = centre.Translated(gp_Vec(towardsViewer) * reach);
  try {
    return io::guarded([&] {
      IntCurvesFace_ShapeIntersector intersector;
      intersector.Load(shape, 1e-6);
      intersector.Perform(gp_Lin(start, towardsViewer.Reversed()), 0, 2 * reach);
      if (!intersector.IsDone() || intersector.NbPnt() < 1) return centre;
      int best = 1;
      for (int i = 2; i <= intersector.NbPnt(); ++i)
        if (intersector.WParameter(i) < intersector.WParameter(best)) best = i;
      return intersector.Pnt(best);
    });
  } catch (const Standard_Failure&) {
    return centre;
  }
}

}  // namespace

void DrawingWindow::autoBalloons() {
  const model::Document& document = controller->document();
  const std::vector<model::BomRow> rows = document.bomRows();
  if (rows.empty()) return;

  const View* chosen = nullptr;
  {
    const std::vector<View>& views = currentSheet().views;
    const auto last = [&views](auto test) -> const View* {
      for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (!it->isDetail() && test(*it)) return &*it;
      return nullptr;
    };
    chosen = last([](const View& v) { return v.explode > 0; });
    if (!chosen) chosen = last([](const View& v) { return v.type == drawing::ViewIso; });
    if (!chosen && selectedView != 0) chosen = last([this](const View& v) { return v.id == selectedView; });
    if (!chosen) {
      const auto first =
          std::find_if(views.begin(), views.end(), [](const View& v) { return !v.isDetail(); });
      if (first != views.end()) chosen = &*first;
    }
  }
  if (!chosen) {
    setHint(QStringLiteral("Zuerst eine Ansicht einfügen"));
    return;
  }
  const View view = *chosen;

  const drawing::ViewProjection& g = geometry(view);
  const double s = viewFactor(view);
  Ring ring;
  ring.c = {view.x, view.y};
  ring.hx = s * (g.max.x - g.min.x) / 2 + kRingGap;
  ring.hy = s * (g.max.y - g.min.y) / 2 + kRingGap;
  const auto offsets = explodeOffsets(view.explode);
  const gp_Ax2 frame = drawing::viewAxes(view.type);
  const gp_Pnt origin = frame.Location();

  std::vector<Candidate> candidates;
  // Rows whose body is gone (a component file that is missing) keep the
  // balloon they had, so reopening with the file back brings no surprises.
  std::set<QString> keep;
  for (const model::BomRow& row : rows) {
    const QString number = QString::number(row.position);
    const auto body = row.bodyIds.empty() ? document.finalState.bodies.end()
                                          : document.finalState.bodies.find(row.bodyIds.front());
    if (body == document.finalState.bodies.end() || body->second.shape.IsNull()) {
      keep.insert(number);
      continue;
    }
    TopoDS_Shape shape = body->second.shape;
    if (const auto o = offsets.find(body->first); o != offsets.end()) {
      gp_Trsf move;
      move.SetTranslation(gp_Vec(o->second[0], o->second[1], o->second[2]));
      shape = shape.Moved(TopLoc_Location(move));
    }
    Bnd_Box box;
    try {
      io::guarded([&] { BRepBndLib::Add(shape, box, true); });
    } catch (const Standard_Failure&) {
      box.SetVoid();
    }
    if (box.IsVoid()) {
      keep.insert(number);
      continue;
    }
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const gp_Pnt centre((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    const double diagonal = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
    const gp_Vec p(origin, facingPoint(shape, centre, diagonal, frame.Direction()));
    Candidate c;
    c.point = {p.Dot(gp_Vec(frame.XDirection())), p.Dot(gp_Vec(frame.YDirection()))};
    const P2 onSheet = toSheet(view, c.point);
    c.ring = ring.coordinate({onSheet.x - ring.c.x, onSheet.y - ring.c.y});
    c.number = number;
    candidates.push_back(c);
  }

  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.ring < b.ring; });
  const double length = ring.length();
  if (candidates.size() >= 2) {
    for (size_t i = 1; i < candidates.size(); ++i)
      candidates[i].ring = std::max(candidates[i].ring, candidates[i - 1].ring + kMinSpacing);
    if (candidates.back().ring - candidates.front().ring > length - kMinSpacing) {
      const double first = candidates.front().ring;
      for (size_t i = 0; i < candidates.size(); ++i)
        candidates[i].ring = first + double(i) * length / double(candidates.size());
    }
  }

  drawing::Sheet& sheet = currentSheet();
  std::erase_if(sheet.notes, [&](const drawing::Note& n) {
    return n.kind == drawing::NoteBalloon && n.view == view.id && !keep.count(n.text);
  });
  const auto [W, H] = drawing::sheetSize(sheet);
  for (const Candidate& c : candidates) {
    const P2 at = ring.point(c.ring);
    drawing::Note note;
    note.id = sheet.next++;
    note.view = view.id;
    note.kind = drawing::NoteBalloon;
    note.anchor = c.point;
    note.pos = {std::clamp(at.x, 28.0, std::max(28.0, W - 18)),
                std::clamp(at.y, 14.0, std::max(14.0, H - 14))};
    note.text = c.number;
    sheet.notes.push_back(note);
  }
  sheet.bom = true;
  setHint(QStringLiteral("%1 Positionsnummern gesetzt, Stückliste eingeblendet").arg(candidates.size()));
}

}  // namespace tvk::app
