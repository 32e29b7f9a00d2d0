#include "cam/Toolpaths.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <QLocale>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "io/KernelGuard.h"
#include "model/FailureText.h"

namespace tvk::cam {

namespace {

// 1.6642794823505174 = tan 59°: the length of a 118° drill point is r / tan 59°.
constexpr double tan59 = 1.6642794823505174;

[[noreturn]] void fail(const char* utf8) {
  throw std::runtime_error(utf8);
}

void checkInput(const Setup& setup, const Operation& op) {
  const Tool& t = op.tool;
  for (const double v : {setup.margin, setup.safeHeight, setup.rapidFeed, t.d, t.feed, t.plunge, t.stepdown,
                         t.stepover, op.allowance, op.depth, op.peck})
    if (!std::isfinite(v)) fail("Ungültiger Zahlenwert in Werkzeug oder Operation");
  if (t.d <= 0) fail("Werkzeugdurchmesser muss größer als 0 sein");
}

void faceMill(PathWriter& w, const Operation& op, const detail::Heights& h, const Setup& setup) {
  const Tool& t = op.tool;
  const StockBox& s = h.stock;
  const double floor = op.depth > 0 ? h.stockTop - op.depth : h.stockTop - setup.margin;
  const double step = std::max(0.05, t.d * t.stepover);
  const double xLeft = s.xmin - h.r - 1, xRight = s.xmax + h.r + 1;
  for (const double z : depthLevels(h.stockTop, floor, t.stepdown)) {
    // The entry lies beside the stock: the plunge meets no material.
    w.rapid({xLeft, s.ymin, w.safeZ});
    w.rapid({xLeft, s.ymin, z + 1});
    w.feed({xLeft, s.ymin, z}, t.plunge);
    bool forward = true;
    for (double y = s.ymin; y <= s.ymax + step - 1e-9; y += step) {
      const double row = std::min(y, s.ymax);
      w.feed({forward ? xLeft : xRight, row, z}, t.feed);
      w.feed({forward ? xRight : xLeft, row, z}, t.feed);
      forward = !forward;
    }
    w.rapid({w.last.X(), w.last.Y(), w.safeZ});
  }
}

struct Hole {
  double x, y, top, bottom, diameter;
};

// The vertical holes the faces wall, one per axis however many faces wall
// it; `tilted` is set when a cylinder stands askew to the tool axis.
std::vector<Hole> verticalHoles(const std::vector<TopoDS_Face>& faces, bool* tilted) {
  std::vector<Hole> holes;
  for (const TopoDS_Face& face : faces) {
    if (face.IsNull()) continue;
    io::guarded([&] {
      const BRepAdaptor_Surface surface(face, true);
      if (surface.GetType() != GeomAbs_Cylinder) return;
      const gp_Cylinder cylinder = surface.Cylinder();
      if (std::abs(cylinder.Axis().Direction().Z()) < 0.999999) {
        if (tilted) *tilted = true;
        return;
      }
      Bnd_Box box;
      BRepBndLib::Add(face, box, true);
      if (box.IsVoid()) return;
      const double low = box.CornerMin().Z(), high = box.CornerMax().Z();
      const gp_Pnt at = cylinder.Location();
      bool merged = false;
      for (Hole& hole : holes)
        if (std::hypot(hole.x - at.X(), hole.y - at.Y()) < 1e-6) {
          hole.top = std::max(hole.top, high);
          hole.bottom = std::min(hole.bottom, low);
          merged = true;
        }
      if (!merged) holes.push_back({at.X(), at.Y(), high, low, 2 * cylinder.Radius()});
    });
  }
  return holes;
}

void drill(PathWriter& w, const Operation& op, const detail::Heights& h) {
  const Tool& t = op.tool;
  Toolpath& tp = w.toolpath;
  if (op.faces.empty()) fail("Bohrungen (Zylinderflächen) wählen");
  bool tilted = false;
  std::vector<Hole> holes = verticalHoles(op.faces, &tilted);
  if (tilted) tp.note = QStringLiteral("Schräge Bohrungen werden übersprungen (Werkzeugachse Z)");
  if (holes.empty()) fail("Keine senkrechten Bohrungen gefunden");

  // Greedy nearest neighbour from the stock's front-left corner.
  std::vector<Hole> order;
  double cx = h.stock.xmin, cy = h.stock.ymin;
  while (!holes.empty()) {
    std::size_t best = 0;
    double bestDist = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < holes.size(); ++i) {
      const double dist = std::hypot(holes[i].x - cx, holes[i].y - cy);
      if (dist < bestDist) {
        bestDist = dist;
        best = i;
      }
    }
    order.push_back(holes[best]);
    cx = holes[best].x;
    cy = holes[best].y;
    holes.erase(holes.begin() + static_cast<std::ptrdiff_t>(best));
  }

  const double retract = h.modelTop + 1;
  for (const Hole& hole : order) {
    if (std::abs(hole.diameter - t.d) > 0.05)
      tp.note = QStringLiteral("Bohrerdurchmesser %1 passt nicht zu Bohrung ⌀%2")
                    .arg(t.d, 0, 'g', QLocale::FloatingPointShortest)
                    .arg(hole.diameter, 0, 'g', 4);
    double target = hole.bottom;
    // Only a hole that ends on the body's bottom is through; a thin floor stays.
    if (hole.bottom <= h.stock.zmin + 1e-6) target -= (t.d * 0.5) / tan59 + 0.5;
    w.rapid({hole.x, hole.y, w.safeZ});
    // The stock top may stand above the model top: enter above it.
    w.rapid({hole.x, hole.y, h.stockTop + 1});
    if (op.peck > 0) {
      for (double z = h.modelTop - op.peck; z > target; z -= op.peck) {
        w.feed({hole.x, hole.y, z}, t.plunge);
        // The hole is open down to here: the retract may stay below the stock top.
        w.rapid({hole.x, hole.y, retract});
      }
    }
    w.feed({hole.x, hole.y, target}, t.plunge);
    w.rapid({hole.x, hole.y, w.safeZ});
    tp.holes.push_back({hole.x, hole.y, hole.top, target, hole.diameter});
  }
}

}  // namespace

QString drillShortfall(int picked, const std::vector<TopoDS_Face>& faces) {
  const int holes = int(verticalHoles(faces, nullptr).size());
  if (holes >= picked) return {};
  return QStringLiteral(
             "Bohren: %1 Bohrung(en) aus %2 gewählten Elementen – gebohrt werden nur senkrechte "
             "Zylinderflächen (Bohrungswände), keine Kanten oder anderen Flächen")
      .arg(holes)
      .arg(picked);
}

void PathWriter::append(int mode, const gp_Pnt& p, double f) {
  if (toolpath.moves.size() >= maxMoves)
    throw std::runtime_error(QStringLiteral("Werkzeugbahn zu lang (mehr als %1 Bewegungen) – "
                                            "Zustellung oder Seitenzustellung vergrößern")
                                 .arg(maxMoves)
                                 .toStdString());
  toolpath.moves.push_back({mode, p.X(), p.Y(), p.Z(), f});
  last = p;
  hasLast = true;
}

void PathWriter::rapid(const gp_Pnt& p) {
  if (hasLast) toolpath.rapidLength += last.Distance(p);
  append(Move::Rapid, p, 0);
}

void PathWriter::feed(const gp_Pnt& p, double f) {
  if (hasLast) {
    const double s = last.Distance(p);
    toolpath.cutLength += s;
    toolpath.minutes += s / std::max(1.0, f);
  }
  append(Move::Feed, p, f);
}

std::vector<double> depthLevels(double top, double floor, double stepdown) {
  const double diff = top - floor;
  if (diff < 1e-9) return {floor};
  const double count = std::ceil(diff / std::max(0.01, stepdown) - 1e-9);
  if (!(count <= maxDepthLevels))
    throw std::runtime_error(QStringLiteral("Zu viele Zustellungen (mehr als %1) – Zustellung vergrößern")
                                 .arg(maxDepthLevels)
                                 .toStdString());
  const int n = std::max(1, static_cast<int>(count));
  std::vector<double> levels;
  levels.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) levels.push_back(top - i * diff / n);
  return levels;
}

Toolpath computeToolpaths(const Setup& setup, const Operation& op, const TopoDS_Shape& body) {
  PathWriter w;
  try {
    checkInput(setup, op);
    detail::Heights h;
    h.stock = stockBox(body, setup);
    h.stockTop = h.stock.zmax;
    h.modelTop = h.stockTop - setup.margin;
    h.r = op.tool.d / 2;
    w.safeZ = h.stockTop + setup.safeHeight;
    switch (op.kind) {
      case Operation::FaceMill:
        faceMill(w, op, h, setup);
        break;
      case Operation::Contour:
        detail::contourPaths(w, op, body, h);
        break;
      case Operation::Pocket:
        detail::pocketPaths(w, op, h);
        break;
      case Operation::Drill:
        drill(w, op, h);
        break;
      default:
        break;
    }
    Toolpath& tp = w.toolpath;
    tp.minutes += tp.rapidLength / std::max(1.0, setup.rapidFeed);
    tp.ok = !tp.moves.empty();
    if (!tp.ok && tp.error.isEmpty()) tp.error = QStringLiteral("Keine Bahnen erzeugt");
  } catch (...) {
    w.toolpath.ok = false;
    w.toolpath.error = model::currentFailureText();
  }
  return std::move(w.toolpath);
}

}  // namespace tvk::cam
