// A finished sample drawing from the standard views, without a user: an
// exploded view with balloons and parts list for an assembly; for a part a
// detail, a breakout, a datum with two tolerance frames, the general
// tolerance, inspection numbers and a second sheet with an isometric view.
#include <algorithm>

#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "model/Document.h"

namespace tvk::app {

using drawing::P2;
using drawing::View;

namespace {

constexpr double kClickTolerance = 0.1;

// The last view of the type that is not a detail view; its id, or 0.
int lastOfType(const std::vector<View>& views, int type) {
  for (auto it = views.rbegin(); it != views.rend(); ++it)
    if (it->type == type && !it->isDetail()) return it->id;
  return 0;
}

// A detail of the smallest full circle; without one, of a corner of the
// front view: placed by the detail tool's two clicks.
void addSampleDetail(DrawingWindow& window, int frontId) {
  int targetId = frontId;
  P2 centre;
  double radius = 0;
  {
    const drawing::ViewProjection& g = window.geometry(*window.findView(frontId));
    centre = {g.min.x + 0.1 * (g.max.x - g.min.x), g.min.y + 0.1 * (g.max.y - g.min.y)};
    radius = 0.08 * std::max(g.max.x - g.min.x, g.max.y - g.min.y);
  }
  double smallest = 1e18;
  const std::vector<View> views = window.currentSheet().views;
  for (const View& view : views) {
    if (view.isDetail() || view.type == drawing::ViewIso) continue;
    for (const drawing::ViewCircle& circle : window.geometry(view).circles) {
      if (!(circle.radius < smallest)) continue;
      smallest = circle.radius;
      targetId = view.id;
      centre = circle.center;
      radius = 2.2 * circle.radius;
    }
  }
  // The detail tool's two clicks, without entering it. Each finds the view
  // by its id again: the first may grow the list.
  DetailTool& detail = window.clickTool<DetailTool>();
  detail.reset();
  if (const View* target = window.findView(targetId))
    detail.click(window.toSheet(*target, centre), kClickTolerance);
  if (const View* target = window.findView(targetId))
    detail.click(window.toSheet(*target, {centre.x + radius, centre.y}), kClickTolerance);
}

// A breakout in the last side view.
void addSampleBreakout(DrawingWindow& window) {
  if (const int sideId = lastOfType(window.currentSheet().views, drawing::ViewLeft)) {
    const drawing::ViewProjection& g = window.geometry(*window.findView(sideId));
    const P2 lo = g.min;
    const P2 hi = g.max;
    const double w = hi.x - lo.x;
    const double h = hi.y - lo.y;
    View* side = window.findView(sideId);
    side->hasBreakout = true;
    side->breakout[0] = lo.x + 0.35 * w;
    side->breakout[1] = lo.y + 0.2 * h;
    side->breakout[2] = hi.x - 0.1 * w;
    side->breakout[3] = hi.y - 0.25 * h;
  }
}

// A datum and two tolerance frames on the last front view.
void addSampleTolerances(DrawingWindow& window) {
  if (const int leadId = lastOfType(window.currentSheet().views, drawing::ViewFront)) {
    const View lead = *window.findView(leadId);
    const drawing::ViewProjection& g = window.geometry(lead);
    const P2 lo = g.min;
    const P2 hi = g.max;
    const double w = hi.x - lo.x;
    const double cx = (lo.x + hi.x) / 2;
    const double cy = (lo.y + hi.y) / 2;
    const P2 a = window.toSheet(lead, {cx + 0.2 * w, lo.y});
    P2 b = window.toSheet(lead, {lo.x + 0.3 * w, hi.y});
    P2 c = window.toSheet(lead, {lo.x, cy});
    // The frames point at a real edge of the outline where one lies there.
    for (const drawing::ViewLine& line : g.lines) {
      if (line.lineClass != drawing::LineVisible || line.arc || line.points.size() != 2) continue;
      const P2 p = line.points[0];
      const P2 q = line.points[1];
      if (std::abs(p.x - lo.x) <= 1e-6 && std::abs(q.x - lo.x) <= 1e-6)
        c = window.toSheet(lead, {lo.x, (p.y + q.y) / 2});
      if (std::abs(p.y - hi.y) <= 1e-6 && std::abs(q.y - hi.y) <= 1e-6)
        b = window.toSheet(lead, {(p.x + q.x) / 2, hi.y});
    }
    drawing::Sheet& sheet = window.currentSheet();
    const auto note = [&](int kind, P2 anchor, P2 pos) -> drawing::Note& {
      drawing::Note n;
      n.id = sheet.next++;
      n.view = lead.id;
      n.kind = kind;
      n.anchor = window.fromSheet(lead, anchor);
      n.pos = pos;
      sheet.notes.push_back(n);
      return sheet.notes.back();
    };
    note(drawing::NoteDatum, a, {a.x, a.y - 12}).text = QStringLiteral("A");
    drawing::Note& flatness = note(drawing::NoteGdt, b, {b.x + 8, b.y + 14});
    flatness.symbol = 1;
    flatness.value = QStringLiteral("0,05");
    drawing::Note& perpendicularity = note(drawing::NoteGdt, c, {std::max(c.x - 45, 26.0), c.y + 16});
    perpendicularity.symbol = 7;
    perpendicularity.value = QStringLiteral("0,1");
    perpendicularity.datums = {QStringLiteral("A")};
  }
}

}  // namespace

void DrawingWindow::autoDrawing() {
  if (currentSheet().views.empty()) return;
  if (!controller_->document().components.empty()) {
    for (View& view : currentSheet().views) {
      if (view.type != drawing::ViewIso) continue;
      view.explode = 0.6;
      view.label = QStringLiteral("Explosionsdarstellung");
    }
    autoBalloons();
    currentSheet().bom = true;
    recordChange(QStringLiteral("Baugruppenzeichnung"));
    return;
  }

  int frontId = 0;
  for (const View& view : currentSheet().views)
    if (view.type == drawing::ViewFront) frontId = view.id;
  if (frontId == 0) return;

  addSampleDetail(*this, frontId);
  addSampleBreakout(*this);
  addSampleTolerances(*this);

  drawing::Sheet& sheet = currentSheet();
  // A tolerance the user chose stays.
  QString& tolerance = sheet.title[QStringLiteral("Allgemeintoleranz")];
  if (tolerance.trimmed().isEmpty()) tolerance = QStringLiteral("ISO 2768-m");
  sheet.inspection = true;
  tool_ = ToolSelect;
  recordChange(QStringLiteral("Vorschau"));

  newSheet();
  insertView(drawing::ViewIso, 0);
  showSheet(0);
}

}  // namespace tvk::app
