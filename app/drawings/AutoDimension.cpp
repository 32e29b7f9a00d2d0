// A first set of dimensions from the projected views: overall sizes, hole
// positions as baseline dimensions from the view's left and bottom edges,
// pitch circles of hole patterns and one diameter per hole size.
#include <QChar>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <set>

#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingWindow.h"
#include "app/platform/MessageBoxes.h"
#include "drawing/SheetClearance.h"
#include "drawing/TitleBlock.h"
#include "sketch/Angles.h"

namespace tvk::app {

using drawing::Dim;
using drawing::P2;
using drawing::View;
using drawing::ViewCircle;

namespace {

constexpr double kRadiusTolerance = 0.001;
constexpr double kPositionTolerance = 0.001;
constexpr double kPatternCentreTolerance = 0.0001;
constexpr double kPatternAngleTolerance = 1e-3;  // radians
constexpr size_t kMaxPositions = 6;
constexpr int kMaxHoleDiameters = 6;
constexpr double kPitchOffset = 4;
constexpr double kHoleOffset = 6;
constexpr double kLeaderAngles[] = {45, 135, -45, -135, 20, 160, -20, -160};
// Where none of those leaves a text clear: straight out to either side, or
// steeply up or down past the neighbouring stacks.
constexpr double kMoreLeaderAngles[] = {0, 180, 70, 110, -70, -110};

struct RadiusGroup {
  double key = 0;
  std::vector<ViewCircle> circles;
};

std::vector<RadiusGroup> groupByRadius(const std::vector<ViewCircle>& circles) {
  std::vector<RadiusGroup> groups;
  for (const ViewCircle& c : circles) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const RadiusGroup& g) {
      return std::abs(g.key - c.radius) < kRadiusTolerance;
    });
    if (it == groups.end()) {
      groups.push_back({c.radius, {c}});
    } else {
      it->circles.push_back(c);
    }
  }
  return groups;
}

// Equal distances from the centroid alone would make every rectangle of holes
// a bolt circle; its centres must also lie at equal angles around it.
bool isPattern(const RadiusGroup& group, P2* centroid, double* radius) {
  const size_t n = group.circles.size();
  if (n < 3) return false;
  P2 c;
  for (const ViewCircle& circle : group.circles) {
    c.x += circle.center.x / double(n);
    c.y += circle.center.y / double(n);
  }
  const auto distance = [&c](const ViewCircle& circle) {
    return std::hypot(circle.center.x - c.x, circle.center.y - c.y);
  };
  const double d = distance(group.circles.front());
  if (!(d > kRadiusTolerance)) return false;
  std::vector<double> angles;
  for (const ViewCircle& circle : group.circles) {
    if (std::abs(distance(circle) - d) >= kRadiusTolerance) return false;
    angles.push_back(std::atan2(circle.center.y - c.y, circle.center.x - c.x));
  }
  std::sort(angles.begin(), angles.end());
  const double step = 2 * std::numbers::pi / double(n);
  for (size_t i = 0; i < n; ++i) {
    const double next = i + 1 < n ? angles[i + 1] : angles.front() + 2 * std::numbers::pi;
    if (std::abs(next - angles[i] - step) > kPatternAngleTolerance) return false;
  }
  *centroid = c;
  *radius = d;
  return true;
}

// Adds v unless it lies on a box limit or on a value already listed.
void addPosition(std::vector<double>& list, double v, double lo, double hi) {
  if (std::abs(v - lo) < kPositionTolerance || std::abs(v - hi) < kPositionTolerance) return;
  for (double w : list)
    if (std::abs(v - w) < kPositionTolerance) return;
  list.push_back(v);
}

void keepSmallest(std::vector<double>& list) {
  std::sort(list.begin(), list.end());
  if (list.size() > kMaxPositions) list.resize(kMaxPositions);
}

// The dimensions of one view, appended to made; ids from the sheet.
class ViewDimensions {
 public:
  ViewDimensions(drawing::Sheet& sheet, const View& view, std::vector<Dim>& made)
      : sheet_(sheet), view_(view), made_(made) {}

  Dim& add(int kind, P2 a, P2 b, double offset) {
    Dim d;
    d.id = sheet_.next++;
    d.view = view_.id;
    d.kind = kind;
    d.a = a;
    d.b = b;
    d.offset = offset;
    d.leader = 45;
    d.fitDev = true;
    d.decimals = -1;
    made_.push_back(d);
    return made_.back();
  }

  // The next angle whose line through the centre no diameter of a circle
  // around the same centre has taken: their lines would lie on one another.
  // For a group of holes, where the leader points decides the hole.
  double nextLeader(const std::function<P2(double)>& centreFor) {
    double theta = 0;
    for (size_t tried = 0; tried < std::size(kLeaderAngles); ++tried) {
      theta = kLeaderAngles[leaders_++ % std::size(kLeaderAngles)];
      const P2 c = centreFor(theta);
      const bool taken = std::any_of(made_.begin(), made_.end(), [&](const Dim& d) {
        return d.view == view_.id && d.kind == drawing::DimDiameter &&
               std::hypot(d.a.x - c.x, d.a.y - c.y) < kPositionTolerance &&
               std::abs(std::remainder(d.leader - theta, 180.0)) < 1e-6;
      });
      if (!taken) break;
    }
    return theta;
  }

  // A pitch circle per hole pattern; the centres of their holes.
  std::vector<P2> pitchCircles(const std::vector<RadiusGroup>& groups) {
    std::vector<P2> centres;
    for (const RadiusGroup& group : groups) {
      P2 centroid;
      double d = 0;
      if (!isPattern(group, &centroid, &d)) continue;
      const double leader = nextLeader([centroid](double) { return centroid; });
      Dim& pitch = add(drawing::DimDiameter, centroid, {d, 0}, kPitchOffset);
      pitch.pitch = true;
      pitch.leader = leader;
      for (const ViewCircle& c : group.circles) centres.push_back(c.center);
    }
    return centres;
  }

  // Baseline dimensions of the hole positions outside patterns from the
  // lower left corner lo, then the overall sizes outside them. A circle that
  // spans the view along an axis is its outline there: its diameter, the
  // largest, given in this view, states the overall size and places its
  // centre on that axis, which are not given again.
  void positions(const std::vector<ViewCircle>& circles, const std::vector<P2>& patternCentres, P2 lo, P2 hi,
                 bool hasTop, const std::vector<double>& dimensionedRadii) {
    std::optional<double> outlineX, outlineY;
    for (const ViewCircle& c : circles) {
      if (c.threadCore || std::any_of(dimensionedRadii.begin(), dimensionedRadii.end(),
                                      [&c](double r) { return std::abs(r - c.radius) < kRadiusTolerance; }))
        continue;
      if (std::abs(c.center.x - c.radius - lo.x) < kPositionTolerance &&
          std::abs(c.center.x + c.radius - hi.x) < kPositionTolerance)
        outlineX = c.center.x;
      if (std::abs(c.center.y - c.radius - lo.y) < kPositionTolerance &&
          std::abs(c.center.y + c.radius - hi.y) < kPositionTolerance)
        outlineY = c.center.y;
    }
    const auto placed = [](const std::optional<double>& outline, double v) {
      return outline && std::abs(*outline - v) < kPositionTolerance;
    };
    std::vector<double> xs;
    std::vector<double> ys;
    for (const ViewCircle& c : circles) {
      const bool inPattern = std::any_of(patternCentres.begin(), patternCentres.end(), [&](P2 p) {
        return std::hypot(p.x - c.center.x, p.y - c.center.y) < kPatternCentreTolerance;
      });
      if (inPattern) continue;
      if (!placed(outlineX, c.center.x)) addPosition(xs, c.center.x, lo.x, hi.x);
      if (!placed(outlineY, c.center.y)) addPosition(ys, c.center.y, lo.y, hi.y);
    }
    keepSmallest(xs);
    keepSmallest(ys);

    const double first = sheet_.autoOffset;
    const double spacing = sheet_.autoSpacing;
    for (size_t i = 0; i < xs.size(); ++i)
      add(drawing::DimHorizontal, lo, {xs[i], lo.y}, -(first + double(i) * spacing));
    if (view_.type != drawing::ViewLeft && !outlineX)
      add(drawing::DimHorizontal, lo, {hi.x, lo.y}, -(first + double(xs.size()) * spacing));
    for (size_t j = 0; j < ys.size(); ++j)
      add(drawing::DimVertical, lo, {lo.x, ys[j]}, -(first + double(j) * spacing));
    if (!outlineY && (view_.type == drawing::ViewFront || view_.type == drawing::ViewTop ||
                      (view_.type == drawing::ViewLeft && !hasTop)))
      add(drawing::DimVertical, lo, {lo.x, hi.y}, -(first + double(ys.size()) * spacing));
  }

  // One diameter per hole size not dimensioned in an earlier view, largest
  // first, on the hole farthest along its leader.
  void holeDiameters(const std::vector<RadiusGroup>& groups, std::vector<double>& dimensionedRadii) {
    std::vector<RadiusGroup> bySize = groups;
    std::stable_sort(bySize.begin(), bySize.end(),
                     [](const RadiusGroup& a, const RadiusGroup& b) { return a.key > b.key; });
    int count = 0;
    for (const RadiusGroup& group : bySize) {
      if (group.circles.front().threadCore || count >= kMaxHoleDiameters) continue;
      const bool done = std::any_of(dimensionedRadii.begin(), dimensionedRadii.end(),
                                    [&](double r) { return std::abs(r - group.key) < kRadiusTolerance; });
      if (done) continue;
      dimensionedRadii.push_back(group.key);
      const ViewCircle* outer = &group.circles.front();
      const double theta = nextLeader([&](double angle) {
        const double cs = std::cos(toRadians(angle));
        const double sn = std::sin(toRadians(angle));
        outer = &group.circles.front();
        for (const ViewCircle& c : group.circles)
          if (c.center.x * cs + c.center.y * sn > outer->center.x * cs + outer->center.y * sn) outer = &c;
        return outer->center;
      });
      Dim& diameter = add(drawing::DimDiameter, outer->center, {group.key, 0}, kHoleOffset);
      diameter.leader = theta;
      // Qt 6.4 would read a number and two characters as one multi-argument call.
      if (group.circles.size() > 1)
        diameter.prefix =
            QStringLiteral("%1%2 %3").arg(int(group.circles.size())).arg(QChar(0x00D7)).arg(QChar(0x2300));
      ++count;
    }
  }

 private:
  drawing::Sheet& sheet_;
  const View& view_;
  std::vector<Dim>& made_;
  int leaders_ = 0;
};

}  // namespace

void DrawingWindow::clearDimensionTexts() {
  DrawingWindow& window = *this;
  const auto [w, h] = drawing::sheetSize(window.currentSheet());
  const QRectF area(QPointF(20, 10), QPointF(w - 10, h - 10));
  const QRectF corner = titleCorner();
  std::vector<drawing::SheetItem> items;
  const auto clear = [&](const std::vector<drawing::SheetItem>& own) {
    for (const drawing::SheetItem& item : own) {
      if (drawing::itemOutside(item, area, corner)) return false;
      for (const drawing::SheetItem& other : items)
        if (drawing::itemsClash(item, other)) return false;
    }
    return true;
  };
  const auto stored = [&window](int id) -> Dim* {
    for (Dim& d : window.currentSheet().dims)
      if (d.id == id) return &d;
    return nullptr;
  };
  // Twice: a text that found no place may find one once those after it
  // have moved off it.
  for (int pass = 0; pass < 2; ++pass) {
    items = window.sheetItems();
    const std::vector<Dim> dims = window.currentSheet().dims;
    // Texts that stand on something now are moved anyway (a diameter's with
    // its leader): until their turn comes, nothing keeps off the places they
    // leave. A linear dimension's lines stay where they are.
    std::set<int> unsettled;
    for (const Dim& dim : dims) {
      std::vector<drawing::SheetItem> own, others;
      for (const drawing::SheetItem& item : items) (item.owner == dim.id ? own : others).push_back(item);
      std::erase_if(own, [&dim](const drawing::SheetItem& item) {
        return dim.kind != drawing::DimDiameter && item.kind != drawing::SheetItem::DimText;
      });
      std::swap(items, others);
      if (!own.empty() && !clear(own)) unsettled.insert(dim.id);
      std::swap(items, others);
    }
    std::erase_if(items, [&](const drawing::SheetItem& item) {
      if (!unsettled.count(item.owner)) return false;
      for (const Dim& dim : dims)
        if (dim.id == item.owner)
          return item.kind == drawing::SheetItem::DimText ||
                 (dim.kind == drawing::DimDiameter && item.kind == drawing::SheetItem::DimLines);
      return false;
    });
    for (const Dim& dim : dims) {
      const bool linear = dim.kind == drawing::DimHorizontal || dim.kind == drawing::DimVertical ||
                          dim.kind == drawing::DimAligned;
      if (!linear && dim.kind != drawing::DimDiameter) continue;
      std::erase_if(items, [&dim](const drawing::SheetItem& item) { return item.owner == dim.id; });
      Dim best = dim;
      std::vector<drawing::SheetItem> bestItems = window.dimensionItems(dim);
      const auto tryPlace = [&](const std::function<void(Dim&)>& change) {
        Dim* tried = stored(dim.id);
        if (!tried) return false;
        *tried = dim;
        change(*tried);
        std::vector<drawing::SheetItem> own = window.dimensionItems(*tried);
        if (own.empty() || !clear(own)) return false;
        best = *tried;
        bestItems = std::move(own);
        return true;
      };
      if (linear) {
        // The text at its usual place where that is free, else the nearest
        // free place along its line, either way, up to past its ends.
        const DimGeometry g = window.dimGeometry(dim);
        double reach = 0;
        for (const DimGeometry::Segment& s : g.lines)
          reach = std::max({reach, std::hypot(s.from.x - g.textPos.x, s.from.y - g.textPos.y),
                            std::hypot(s.to.x - g.textPos.x, s.to.y - g.textPos.y)});
        reach += std::abs(dim.textShift) + dimTextWidth(g.text, window.currentSheet().style.textHeight) + 2;
        bool found = false;
        for (double step = 0; step <= reach && !found; step += 0.5)
          for (const double sign : {1.0, -1.0}) {
            if ((step == 0 && sign < 0) || found) continue;
            found = tryPlace([step, sign](Dim& d) { d.textShift = sign * step; });
          }
      } else if (!clear(bestItems)) {
        // A diameter's leader turns, then grows, until text and leader stand clear.
        const auto at = std::find(std::begin(kLeaderAngles), std::end(kLeaderAngles), dim.leader);
        const size_t first = at == std::end(kLeaderAngles) ? 0 : size_t(at - std::begin(kLeaderAngles));
        bool found = false;
        for (int grow = 0; grow < 4 && !found; ++grow) {
          for (size_t k = 0; k < std::size(kLeaderAngles) && !found; ++k)
            found = tryPlace([&](Dim& d) {
              d.leader = kLeaderAngles[(first + k) % std::size(kLeaderAngles)];
              d.offset = dim.offset + 4 * grow;
            });
          for (const double leader : kMoreLeaderAngles)
            if (!found)
              found = tryPlace([&](Dim& d) {
                d.leader = leader;
                d.offset = dim.offset + 4 * grow;
              });
        }
      }
      if (Dim* d = stored(dim.id)) *d = best;
      items.insert(items.end(), bestItems.begin(), bestItems.end());
    }
  }
}

void DrawingWindow::autoDimension() {
  // A copy: projecting must not pull the list from under the loop.
  const std::vector<View> views = currentSheet().views;
  const bool hasTop =
      std::any_of(views.begin(), views.end(), [](const View& v) { return v.type == drawing::ViewTop; });
  std::vector<Dim> made;
  std::vector<double> dimensionedRadii;

  for (const View& view : views) {
    // Detail views would only measure their circle; isometric and section
    // views have no true lengths to dimension.
    if (view.type == drawing::ViewIso || view.section || view.isDetail()) continue;
    const drawing::ViewProjection& g = geometry(view);
    const P2 lo = g.min;
    const P2 hi = g.max;
    // A chamfer's edge is no size of the part.
    std::vector<ViewCircle> circles = g.circles;
    std::erase_if(circles, [](const ViewCircle& c) { return c.chamferEdge; });
    if (!(hi.x - lo.x >= 1e-6)) continue;

    ViewDimensions dims(currentSheet(), view, made);
    const std::vector<RadiusGroup> groups = groupByRadius(circles);
    std::vector<P2> patternCentres;
    if (view.type == drawing::ViewTop || (view.type == drawing::ViewFront && !hasTop))
      patternCentres = dims.pitchCircles(groups);
    dims.positions(circles, patternCentres, lo, hi, hasTop, dimensionedRadii);
    dims.holeDiameters(groups, dimensionedRadii);
  }
  currentSheet().dims = std::move(made);
  clearDimensionTexts();
  makeRoomForDimensions();
  // A smaller scale brings the outlines nearer the texts, which keep their size.
  clearDimensionTexts();
}

void DrawingWindow::autoDimensionCommand() {
  const size_t existing = currentSheet().dims.size();
  if (existing > 0 &&
      !askYesNo(
          this, QStringLiteral("Auto-Maße"),
          QStringLiteral("Die %1 vorhandenen Maße dieses Blatts werden ersetzt. Fortfahren?").arg(existing)))
    return;
  autoDimension();
  recordChange(QStringLiteral("Automatisch bemaßen"));
}

}  // namespace tvk::app
