#include "drawing/Gdt.h"
#include "sketch/Angles.h"

#include <cmath>

namespace tvk::drawing {

QString gdtName(unsigned index) {
  static const char* const names[] = {"Geradheit",  "Ebenheit",      "Rundheit",     "Zylinderform",
                                      "Linienform", "Flächenform",   "Parallelität", "Rechtwinkligkeit",
                                      "Neigung",    "Position",      "Koaxialität",  "Symmetrie",
                                      "Rundlauf",   "Gesamtrundlauf"};
  return index < 14 ? QString::fromUtf8(names[index]) : QString();
}

bool gdtNeedsDatum(unsigned index) {
  return index >= 6;
}

void appendArc(const P2& p, Strokes& strokes, double dy, double r, double sweepDeg) {
  const int n = std::max(8, int(std::trunc(std::fabs(sweepDeg) / 10)));
  const P2 c{p.x, p.y + dy};
  std::vector<P2> arc;
  arc.reserve(std::size_t(n) + 1);
  for (int i = 0; i <= n; ++i) {
    const double theta = toRadians(i * sweepDeg / n);
    arc.push_back({c.x + r * std::cos(theta), c.y + r * std::sin(theta)});
  }
  strokes.push_back(std::move(arc));
}

Strokes gdtSymbolStrokes(unsigned index, const P2& p, double h) {
  Strokes strokes;
  if (index > 13) return strokes;
  const double s = 0.36 * h;
  // A polyline through offsets from p in units of s.
  const auto line = [&](std::initializer_list<P2> points) {
    std::vector<P2> polyline;
    for (const P2& q : points) polyline.push_back({p.x + q.x * s, p.y + q.y * s});
    strokes.push_back(std::move(polyline));
  };
  const auto arc = [&](double dy, double r, double sweep) { appendArc(p, strokes, dy * s, r * s, sweep); };
  switch (index) {
    case 0:
      line({{-1, 0}, {1, 0}});
      break;
    case 1:
      line({{-1, -0.45}, {0.55, -0.45}, {1, 0.45}, {-0.55, 0.45}, {-1, -0.45}});
      break;
    case 2:
      arc(0, 0.8, 360);
      break;
    case 3:
      arc(0, 0.6, 360);
      line({{-0.35, -1}, {0.15, 1}});
      line({{-0.15, -1}, {0.35, 1}});
      break;
    case 4:
      arc(-0.5, 0.9, 180);
      break;
    case 5:
      arc(-0.5, 0.9, 180);
      line({{-0.9, -0.5}, {0.9, -0.5}});
      break;
    case 6:
      line({{-0.7, -1}, {-0.1, 1}});
      line({{0.1, -1}, {0.7, 1}});
      break;
    case 7:
      line({{-1, -0.8}, {1, -0.8}});
      line({{0, -0.8}, {0, 1}});
      break;
    case 8:
      line({{-1, -0.8}, {1, -0.8}});
      line({{-1, -0.8}, {0.7, 0.6}});
      break;
    case 9:
      arc(0, 0.6, 360);
      line({{-1, 0}, {1, 0}});
      line({{0, -1}, {0, 1}});
      break;
    case 10:
      arc(0, 0.85, 360);
      arc(0, 0.45, 360);
      break;
    case 11:
      line({{-0.5, 0.55}, {0.5, 0.55}});
      line({{-1, 0}, {1, 0}});
      line({{-0.5, -0.55}, {0.5, -0.55}});
      break;
    case 12:
      line({{-0.6, -1}, {0.4, 0.8}});
      line({{-0.05, 0.75}, {0.4, 0.8}, {0.48, 0.35}});
      break;
    default:  // 13
      line({{-0.9, -1}, {-0.1, 0.8}});
      line({{-0.1, -1}, {0.7, 0.8}});
      line({{-0.9, -1}, {0.2, -1}});
      line({{-0.55, 0.75}, {-0.1, 0.8}, {-0.02, 0.35}});
      line({{0.25, 0.75}, {0.7, 0.8}, {0.78, 0.35}});
      break;
  }
  return strokes;
}

}  // namespace tvk::drawing
