// Balloons for every row of the parts list, set on a ring around one view in
// the order in which their bodies lie around it, each moved along the ring or
// outwards until it and its leader keep off the texts, captions and other
// views of the sheet and stay inside the frame's drawing area.
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <ElCLib.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Standard_Failure.hxx>
#include <gp_Ax2.hxx>
#include <gp_Lin.hxx>

#include <QLineF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingWindow.h"
#include "app/shell/DocumentController.h"
#include "drawing/Annotations.h"
#include "io/KernelGuard.h"
#include "model/Document.h"

namespace tvk::app {

using drawing::P2;
using drawing::View;

namespace {

constexpr double kRingGap = 14;
constexpr double kMinSpacing = 11;
constexpr double kSideTolerance = 1e-6;
// A balloon seeks its free place in steps along the ring and, failing that,
// on rings further out.
constexpr double kSlideStep = 4;
constexpr double kRingGrowth = 8;
constexpr int kRingsTried = 6;
// Clear room kept between a balloon or leader and what it must not touch.
constexpr double kClearance = 1.5;
// The label under a view as the sheet paints it (2.5 mm text, 4 mm below the
// view); its width estimated from the characters of the sheet font.
constexpr double kCaptionGap = 4;
constexpr double kCaptionHeight = 2.5;
constexpr double kCaptionCharWidth = 0.62;
// Lines of sight tried across a body's outline, per direction; and how far
// (relative to the body's size) another body must lie in front of a point
// to hide it, so that faces in contact do not hide each other.
constexpr int kSightGrid = 9;
constexpr double kSightTolerance = 1e-5;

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

using Offsets = std::map<int, std::array<double, 3>>;

// The body's shape where the view shows it: moved by its explosion offset.
TopoDS_Shape shownShape(const TopoDS_Shape& shape, int id, const Offsets& offsets) {
  const auto o = offsets.find(id);
  if (o == offsets.end()) return shape;
  gp_Trsf move;
  move.SetTranslation(gp_Vec(o->second[0], o->second[1], o->second[2]));
  return shape.Moved(TopLoc_Location(move));
}

// The box of the shape with its triangulation; void when the kernel fails.
Bnd_Box boxOf(const TopoDS_Shape& shape) {
  Bnd_Box box;
  try {
    io::guarded([&] { BRepBndLib::Add(shape, box, true); });
  } catch (const Standard_Failure&) {
    box.SetVoid();
  }
  return box;
}

// The bodies as the view shows them (moved by their explosion offsets), to
// find where a body can be seen: along a line of sight it is the first body
// met, so a point of it that another body hides is no place for its balloon.
class SightLines {
 public:
  SightLines(const model::Document& document, const Offsets& offsets) {
    for (const auto& [id, body] : document.finalState.bodies) {
      if (body.shape.IsNull()) continue;
      if (const auto h = document.hidden.find(id); h != document.hidden.end() && h->second) continue;
      Shown shown;
      shown.shape = shownShape(body.shape, id, offsets);
      shown.box = boxOf(shown.shape);
      if (shown.box.IsVoid()) continue;
      all_.Add(shown.box);
      bodies_.emplace(id, std::move(shown));
    }
  }

  bool shows(int id) const { return bodies_.count(id) > 0; }

  // The point of the body that faces the viewer in the view looking along
  // -towardsViewer: where a line through the centre of the body's box first
  // meets the body when no other body lies in front of that point, else the
  // nearest such point on lines through a grid over the body's outline in
  // the view. Where every one is hidden, or the body is not shown, the
  // first point on the central line; the box centre when that meets nothing.
  gp_Pnt facingPoint(int id, const TopoDS_Shape& shape, const Bnd_Box& box, const gp_Ax2& frame) {
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const gp_Pnt centre((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    const double diagonal = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0) + (z1 - z0) * (z1 - z0));
    const gp_Dir towardsViewer = frame.Direction();
    try {
      return io::guarded([&] {
        const auto own = bodies_.find(id);
        // In front of every shown body, wherever the line crosses this one's box.
        double reach = 2 * diagonal + 1;
        if (!all_.IsVoid()) {
          double a0, b0, c0, a1, b1, c1;
          all_.Get(a0, b0, c0, a1, b1, c1);
          const gp_Pnt middle((a0 + a1) / 2, (b0 + b1) / 2, (c0 + c1) / 2);
          reach = std::max(reach, centre.Distance(middle) + diagonal + std::sqrt(all_.SquareExtent()) + 1);
        }
        const auto lineAt = [&](double u, double v) {
          const gp_Pnt through =
              centre.Translated(gp_Vec(frame.XDirection()) * u + gp_Vec(frame.YDirection()) * v);
          return gp_Lin(through.Translated(gp_Vec(towardsViewer) * reach), towardsViewer.Reversed());
        };
        std::optional<gp_Pnt> central;
        if (own != bodies_.end()) {
          for (const auto& [u, v] : samples(box, frame)) {
            const gp_Lin line = lineAt(u, v);
            const std::optional<double> w = firstHit(own->second, line, 2 * reach);
            if (!w) continue;
            const gp_Pnt p = ElCLib::Value(*w, line);
            if (!central) central = p;
            if (!hiddenBefore(id, line, *w - kSightTolerance * (1 + diagonal))) return p;
          }
        } else {
          Shown alone;
          alone.shape = shape;
          alone.box = box;
          const gp_Lin line = lineAt(0, 0);
          if (const std::optional<double> w = firstHit(alone, line, 2 * reach))
            central = ElCLib::Value(*w, line);
        }
        return central.value_or(centre);
      });
    } catch (const Standard_Failure&) {
      return centre;
    }
  }

 private:
  struct Shown {
    TopoDS_Shape shape;
    Bnd_Box box;
    std::shared_ptr<IntCurvesFace_ShapeIntersector> intersector;  // loaded when first asked
  };

  // Offsets (along the view's x and up directions) from the box centre of
  // the lines tried, the centre first and then outwards.
  static std::vector<std::pair<double, double>> samples(const Bnd_Box& box, const gp_Ax2& frame) {
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const gp_Pnt centre((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
    double hu = 0, hv = 0;
    for (int corner = 0; corner < 8; ++corner) {
      const gp_Vec to(centre, gp_Pnt(corner & 1 ? x1 : x0, corner & 2 ? y1 : y0, corner & 4 ? z1 : z0));
      hu = std::max(hu, std::abs(to.Dot(gp_Vec(frame.XDirection()))));
      hv = std::max(hv, std::abs(to.Dot(gp_Vec(frame.YDirection()))));
    }
    std::vector<std::pair<double, double>> out;
    const int half = kSightGrid / 2;
    for (int i = -half; i <= half; ++i)
      for (int j = -half; j <= half; ++j) out.emplace_back(hu * i / (half + 0.5), hv * j / (half + 0.5));
    std::stable_sort(out.begin(), out.end(), [hu, hv](const auto& a, const auto& b) {
      const auto spread = [hu, hv](const std::pair<double, double>& p) {
        return (hu > 0 ? p.first * p.first / (hu * hu) : 0) + (hv > 0 ? p.second * p.second / (hv * hv) : 0);
      };
      return spread(a) < spread(b);
    });
    return out;
  }

  // The smallest parameter up to `until` at which the line meets the body.
  static std::optional<double> firstHit(Shown& body, const gp_Lin& line, double until) {
    if (until <= 0 || body.box.IsOut(line)) return std::nullopt;
    if (!body.intersector) {
      body.intersector = std::make_shared<IntCurvesFace_ShapeIntersector>();
      body.intersector->Load(body.shape, 1e-6);
    }
    IntCurvesFace_ShapeIntersector& intersector = *body.intersector;
    intersector.Perform(line, 0, until);
    if (!intersector.IsDone() || intersector.NbPnt() < 1) return std::nullopt;
    double best = intersector.WParameter(1);
    for (int i = 2; i <= intersector.NbPnt(); ++i) best = std::min(best, intersector.WParameter(i));
    return best;
  }

  bool hiddenBefore(int id, const gp_Lin& line, double until) {
    for (auto& [other, body] : bodies_)
      if (other != id && firstHit(body, line, until)) return true;
    return false;
  }

  std::map<int, Shown> bodies_;
  Bnd_Box all_;
};

bool segmentMeetsRect(const QLineF& line, const QRectF& rect) {
  if (rect.contains(line.p1()) || rect.contains(line.p2())) return true;
  const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
  for (int i = 0; i < 4; ++i)
    if (line.intersects(QLineF(corners[i], corners[(i + 1) % 4]), nullptr) == QLineF::BoundedIntersection)
      return true;
  return false;
}

double distanceToSegment(QPointF p, const QLineF& line) {
  const QPointF d = line.p2() - line.p1();
  const double length2 = QPointF::dotProduct(d, d);
  const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - line.p1(), d) / length2, 0.0, 1.0) : 0.0;
  const QPointF q = line.p1() + t * d;
  return std::hypot(p.x() - q.x(), p.y() - q.y());
}

bool circleMeetsRect(QPointF c, double r, const QRectF& rect) {
  const double dx = c.x() - std::clamp(c.x(), rect.left(), rect.right());
  const double dy = c.y() - std::clamp(c.y(), rect.top(), rect.bottom());
  return dx * dx + dy * dy < r * r;
}

// What a balloon keeps off: text boxes, view captions and boxes, title block
// and parts list, and the balloons placed before it.
struct BalloonRoom {
  QRectF area;  // where a balloon's centre may stand
  std::vector<QRectF> texts;
  std::vector<QRectF> views;
  std::vector<QPointF> balloons;
  double radius = 0;

  bool fits(QPointF centre, QPointF anchor) const {
    if (!area.contains(centre)) return false;
    for (const QRectF& box : views)
      if (circleMeetsRect(centre, radius + kClearance, box)) return false;
    for (const QRectF& box : texts)
      if (circleMeetsRect(centre, radius + kClearance, box)) return false;
    // The leader starts on the circle and runs to the body.
    const QPointF towards = anchor - centre;
    const double length = std::hypot(towards.x(), towards.y());
    const QLineF leader(length > radius ? centre + towards * (radius / length) : centre, anchor);
    for (const QRectF& box : texts)
      if (segmentMeetsRect(leader, box)) return false;
    for (const QPointF& other : balloons) {
      if (std::hypot(other.x() - centre.x(), other.y() - centre.y()) < 2 * radius + kClearance) return false;
      if (distanceToSegment(other, leader) < radius + kClearance / 2) return false;
    }
    return true;
  }
};

// The factor is the window's own for each view (sheet scale times the
// view's, kept in range).
BalloonRoom balloonRoom(DrawingWindow& window, const View& own, int rows,
                        const std::function<double(const View&)>& factorOf) {
  const drawing::Sheet& sheet = window.currentSheet();
  const auto [w, h] = drawing::sheetSize(sheet);
  const double text = sheet.style.textHeight;
  BalloonRoom room;
  room.radius = drawing::kBalloonRadius * text;
  // The frame's drawing area, as the automatic dimensions keep to it.
  room.area = QRectF(QPointF(21, 11), QPointF(w - 11, h - 11))
                  .adjusted(room.radius, room.radius, -room.radius, -room.radius);
  // Title block and the parts list the balloons switch on above it.
  room.texts.push_back(QRectF(QPointF(w - 190, 10), QPointF(w - 10, 55 + 6.5 * (rows + 1))));
  for (const View& view : sheet.views) {
    const drawing::ViewProjection& g = window.layoutGeometry(view);
    const double f = factorOf(view);
    const double ex = std::isfinite(g.max.x - g.min.x) ? std::max(0.0, g.max.x - g.min.x) * f : 0;
    const double ey = std::isfinite(g.max.y - g.min.y) ? std::max(0.0, g.max.y - g.min.y) * f : 0;
    const QRectF box(view.x - ex / 2, view.y - ey / 2, ex, ey);
    if (view.id != own.id) room.views.push_back(box);
    QString caption = view.label;
    if (caption.isEmpty() && view.section) caption = QStringLiteral("Schnitt A–A");
    if (caption.isEmpty() && view.type == drawing::ViewIso) caption = drawing::viewTypeName(view.type);
    if (view.isDetail() || caption.isEmpty()) continue;
    const double width = caption.size() * kCaptionCharWidth * kCaptionHeight;
    room.texts.push_back(QRectF(view.x - width / 2, box.top() - kCaptionGap - 1.2 * kCaptionHeight, width,
                                1.2 * kCaptionHeight));
  }
  // A copy: the geometry may start projections, which must not touch the list walked.
  const std::vector<drawing::Dim> dims = sheet.dims;
  for (const drawing::Dim& dim : dims) {
    const DimGeometry g = window.dimGeometry(dim);
    if (!g.valid) continue;
    room.texts.push_back(dimTextCorners(g.textPos, g.textAngle, g.text, text, g.textCentred).boundingRect());
  }
  for (const drawing::Note& note : sheet.notes)
    if (note.kind == drawing::NoteBalloon) room.balloons.push_back(QPointF(note.pos.x, note.pos.y));
  return room;
}

// The place nearest to ring position u where the balloon and its leader fit:
// first close by along the ring and on rings further out, then anywhere
// along them; none when the sheet has no such place.
std::optional<QPointF> freePlace(const Ring& ring, double u, const BalloonRoom& room, QPointF anchor) {
  const P2 wanted = ring.point(u);
  for (const bool nearOnly : {true, false}) {
    for (int k = 0; k < kRingsTried; ++k) {
      Ring out = ring;
      out.hx += k * kRingGrowth;
      out.hy += k * kRingGrowth;
      const double along = out.coordinate({wanted.x - ring.c.x, wanted.y - ring.c.y});
      const double reach = nearOnly ? 3 * kMinSpacing : out.length() / 2;
      for (int j = 0; j * kSlideStep <= reach; ++j)
        for (const int side : {1, -1}) {
          if (j == 0 && side < 0) continue;
          const P2 p = out.point(along + side * j * kSlideStep);
          if (room.fits(QPointF(p.x, p.y), anchor)) return QPointF(p.x, p.y);
        }
    }
  }
  return std::nullopt;
}

// The view that gets the balloons: the last exploded one, else the last
// isometric one, else the selected one, else the first; never a detail.
const View* balloonView(const std::vector<View>& views, int selectedView) {
  const auto last = [&views](auto test) -> const View* {
    for (auto it = views.rbegin(); it != views.rend(); ++it)
      if (!it->isDetail() && test(*it)) return &*it;
    return nullptr;
  };
  const View* chosen = last([](const View& v) { return v.explode > 0; });
  if (!chosen) chosen = last([](const View& v) { return v.type == drawing::ViewIso; });
  if (!chosen && selectedView != 0)
    chosen = last([selectedView](const View& v) { return v.id == selectedView; });
  if (!chosen) {
    const auto first = std::find_if(views.begin(), views.end(), [](const View& v) { return !v.isDetail(); });
    if (first != views.end()) chosen = &*first;
  }
  return chosen;
}

// Where each row's body faces the viewer in the view, by its place along the
// ring. Rows whose body is gone (a component file that is missing) are put
// in *keep: they keep the balloon they had, so reopening with the file back
// brings no surprises.
std::vector<Candidate> balloonCandidates(DrawingWindow& window, const View& view, const Ring& ring,
                                         const std::vector<model::BomRow>& rows, std::set<QString>* keep) {
  const model::Document& document = window.controller()->document();
  const auto offsets = window.explodeOffsets(view.explode);
  const gp_Ax2 frame = drawing::viewAxes(view.type);
  const gp_Pnt origin = frame.Location();
  SightLines sight(document, offsets);
  std::vector<Candidate> candidates;
  for (const model::BomRow& row : rows) {
    const QString number = QString::number(row.position);
    // The first of the row's bodies the view shows, else its first body.
    const auto& bodies = document.finalState.bodies;
    const auto shownId =
        std::find_if(row.bodyIds.begin(), row.bodyIds.end(), [&](int id) { return sight.shows(id); });
    const auto body = row.bodyIds.empty()
                          ? bodies.end()
                          : bodies.find(shownId != row.bodyIds.end() ? *shownId : row.bodyIds.front());
    if (body == bodies.end() || body->second.shape.IsNull()) {
      keep->insert(number);
      continue;
    }
    const TopoDS_Shape shape = shownShape(body->second.shape, body->first, offsets);
    const Bnd_Box box = boxOf(shape);
    if (box.IsVoid()) {
      keep->insert(number);
      continue;
    }
    const gp_Vec p(origin, sight.facingPoint(body->first, shape, box, frame));
    Candidate c;
    c.point = {p.Dot(gp_Vec(frame.XDirection())), p.Dot(gp_Vec(frame.YDirection()))};
    const P2 onSheet = window.toSheet(view, c.point);
    c.ring = ring.coordinate({onSheet.x - ring.c.x, onSheet.y - ring.c.y});
    c.number = number;
    candidates.push_back(c);
  }
  return candidates;
}

// In order along the ring, at least the minimum spacing apart; evenly spread
// when they would not fit around it.
void spreadAlongRing(std::vector<Candidate>& candidates, double length) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.ring < b.ring; });
  if (candidates.size() < 2) return;
  for (size_t i = 1; i < candidates.size(); ++i)
    candidates[i].ring = std::max(candidates[i].ring, candidates[i - 1].ring + kMinSpacing);
  if (candidates.back().ring - candidates.front().ring > length - kMinSpacing) {
    const double first = candidates.front().ring;
    for (size_t i = 0; i < candidates.size(); ++i)
      candidates[i].ring = first + double(i) * length / double(candidates.size());
  }
}

}  // namespace

void DrawingWindow::autoBalloons() {
  const std::vector<model::BomRow> rows = controller_->document().bomRows();
  if (rows.empty()) return;
  const View* chosen = balloonView(currentSheet().views, selectedView_);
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
  std::set<QString> keep;
  std::vector<Candidate> candidates = balloonCandidates(*this, view, ring, rows, &keep);
  spreadAlongRing(candidates, ring.length());

  drawing::Sheet& sheet = currentSheet();
  std::erase_if(sheet.notes, [&](const drawing::Note& n) {
    return n.kind == drawing::NoteBalloon && n.view == view.id && !keep.count(n.text);
  });
  BalloonRoom room =
      balloonRoom(*this, view, int(rows.size()), [this](const View& v) { return viewFactor(v); });
  const auto [W, H] = drawing::sheetSize(sheet);
  int crowded = 0;
  for (const Candidate& c : candidates) {
    const P2 anchor = toSheet(view, c.point);
    const std::optional<QPointF> free = freePlace(ring, c.ring, room, QPointF(anchor.x, anchor.y));
    const P2 at = ring.point(c.ring);
    drawing::Note note;
    note.id = sheet.next++;
    note.view = view.id;
    note.kind = drawing::NoteBalloon;
    note.anchor = c.point;
    // Without a free place it stays on its ring, on the paper, for the user to move.
    note.pos = free ? P2{free->x(), free->y()}
                    : P2{std::clamp(at.x, 28.0, std::max(28.0, W - 18)),
                         std::clamp(at.y, 14.0, std::max(14.0, H - 14))};
    if (!free) ++crowded;
    note.text = c.number;
    room.balloons.push_back(QPointF(note.pos.x, note.pos.y));
    sheet.notes.push_back(note);
  }
  sheet.bom = true;
  QString done =
      candidates.size() == 1
          ? QStringLiteral("1 Positionsnummer gesetzt, Stückliste eingeblendet")
          : QStringLiteral("%1 Positionsnummern gesetzt, Stückliste eingeblendet").arg(candidates.size());
  if (crowded > 0) done += QStringLiteral(" – %1 ohne freien Platz, bitte von Hand verschieben").arg(crowded);
  setHint(done);
}

}  // namespace tvk::app
