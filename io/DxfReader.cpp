#include <QFile>

#include <cmath>
#include <numbers>

#include "io/BoundedRead.h"
#include "io/DxfCurves.h"
#include "io/DxfDrawing.h"
#include "io/DxfGroups.h"
#include "sketch/ModelRange.h"

namespace tvk::io {

using sketch::Vec2;

namespace {

void fail(QString* error, const QString& message) {
  if (error) *error = message;
}

int flags(const DxfEntity& e, int code) {
  const QByteArray* v = e.value(code);
  return v ? v->toInt() : 0;
}

bool isConstructionLineType(const QByteArray& lineType) {
  return !lineType.isEmpty() && lineType != "BYLAYER" && lineType != "BYBLOCK" && lineType != "CONTINUOUS";
}

// An old-style POLYLINE collects its VERTEX entities until SEQEND.
struct OpenPolyline {
  bool open = false;
  bool closed = false;
  bool construction = false;
  std::vector<Vec2> points;
  std::vector<double> bulges;
  qsizetype begin = 0;  // its own pair, named when its vertices reach too far
};

// How much of each list the drawing held before an entity was read.
struct Mark {
  size_t lines, circles, arcs, ellipses, polylines, points;
};

Mark markOf(const DxfDrawing& d) {
  return {d.lines.size(),    d.circles.size(),   d.arcs.size(),
          d.ellipses.size(), d.polylines.size(), d.points.size()};
}

double larger(double a, double b) {
  return std::isnan(b) || b > a ? b : a;
}

double reach(Vec2 p) {
  return larger(std::abs(p.x), std::abs(p.y));
}

// How far from the origin the geometry added since the mark reaches, in
// drawing units; NaN when a size derived from the file is no number.
double reachSince(const DxfDrawing& d, const Mark& m) {
  double far = 0;
  for (size_t i = m.lines; i < d.lines.size(); ++i) {
    const DxfLine& l = d.lines[i];
    far = larger(far, larger(reach({l.x1, l.y1}), reach({l.x2, l.y2})));
  }
  for (size_t i = m.circles; i < d.circles.size(); ++i) {
    const DxfCircle& c = d.circles[i];
    far = larger(far, reach({c.cx, c.cy}) + std::abs(c.r));
  }
  for (size_t i = m.arcs; i < d.arcs.size(); ++i) {
    const DxfArc& a = d.arcs[i];
    far = larger(far, reach({a.cx, a.cy}) + std::abs(a.r));
  }
  for (size_t i = m.ellipses; i < d.ellipses.size(); ++i) {
    const DxfEllipse& e = d.ellipses[i];
    const double major = std::hypot(e.majorX, e.majorY);
    far = larger(far, reach({e.cx, e.cy}) + larger(major, major * std::abs(e.ratio)));
  }
  for (size_t i = m.polylines; i < d.polylines.size(); ++i) {
    for (const Vec2& p : d.polylines[i].points) far = larger(far, reach(p));
  }
  for (size_t i = m.points; i < d.points.size(); ++i) far = larger(far, reach(d.points[i]));
  return far;
}

class Reader {
 public:
  Reader(const std::vector<DxfGroup>& groups, double scale, DxfDrawing& out)
      : groups_(groups), scale_(scale), out_(out) {}

  bool read(qsizetype first, QString* error) {
    const QHash<QByteArray, DxfLayer> layers = readDxfLayers(groups_);
    const qsizetype count = qsizetype(groups_.size());
    qsizetype at = first;
    while (true) {
      const DxfEntity e = nextDxfEntity(groups_, at);
      if (e.begin >= count || e.name() == "ENDSEC") break;
      at = e.end;
      const QByteArray& name = e.name();
      const Mark before = markOf(out_);
      if (name == "VERTEX" || name == "SEQEND") {
        if (polyline_.open && !numbersReadable(e, error)) return false;
        const qsizetype polylineBegin = polyline_.begin;
        if (polyline_.open) readPolylinePart(e);
        if (!withinModelRange(polylineBegin, before, error)) return false;
        continue;
      }
      const QByteArray* layerName = e.value(8);
      const auto found = layers.constFind(layerName ? layerName->toUpper() : QByteArray("0"));
      const DxfLayer layer = found != layers.cend() ? *found : DxfLayer{};
      if (layer.hidden) {
        ++out_.hidden;
        if (name == "POLYLINE") at = afterVertices(at);
        continue;
      }
      QByteArray lineType = e.value(6) ? e.value(6)->toUpper() : QByteArray("BYLAYER");
      if (lineType == "BYLAYER") lineType = layer.lineType;
      const bool construction = isConstructionLineType(lineType) || layer.notPlotted;
      if (isReadKind(name) && !numbersReadable(e, error)) return false;
      const size_t curvesBefore = curveCount();
      if (!readEntity(e, construction)) {
        fail(error, QStringLiteral("Die DXF-Zeichnung hat zu viele Kurvenpunkte (über 50 000)"));
        return false;
      }
      if (!withinModelRange(e.begin, before, error)) return false;
      if (construction && name != "POLYLINE" && curveCount() > curvesBefore) ++out_.construction;
    }
    return true;
  }

 private:
  static bool isReadKind(const QByteArray& name) {
    return name == "LINE" || name == "CIRCLE" || name == "ARC" || name == "POINT" || name == "LWPOLYLINE" ||
           name == "POLYLINE" || name == "SPLINE" || name == "ELLIPSE";
  }

  // A coordinate that is no number would otherwise read as 0 and put
  // geometry where the drawing has none; the whole file is refused instead,
  // naming the line, so that the sketch stays as it was.
  static bool numbersReadable(const DxfEntity& e, QString* error) {
    for (qsizetype i = e.begin + 1; i < e.end; ++i) {
      const DxfGroup& group = (*e.groups)[i];
      if (!isDxfRealCode(group.code)) continue;
      bool ok = false;
      const double value = group.value.toDouble(&ok);
      if (ok && std::isfinite(value)) continue;
      fail(error, QStringLiteral("Zeile %1: „%2“ ist keine Zahl (%3)")
                      .arg(group.line)
                      .arg(QString::fromUtf8(group.value.left(40)), QString::fromLatin1(e.name().left(20))));
      return false;
    }
    return true;
  }

  // Geometry beyond the lengths a model takes is refused as typed values are:
  // a line to 1e308 made the view's depth range overflow, and one to 1e7 mm
  // went in without a word.
  bool withinModelRange(qsizetype entity, const Mark& before, QString* error) const {
    const double far = reachSince(out_, before) * scale_;
    const QString outside = sketch::outsideModelRange(far);
    if (outside.isEmpty()) return true;
    const DxfGroup& named = groups_[size_t(entity)];
    const QString reach = std::isfinite(far) ? QStringLiteral("bis %1 mm").arg(QString::number(far, 'g', 4))
                                             : QStringLiteral("über jede darstellbare Zahl hinaus");
    fail(error, QStringLiteral("Zeile %1 (%2) reicht %3: %4")
                    .arg(named.line)
                    .arg(QString::fromLatin1(named.value.left(20)), reach, outside));
    return false;
  }

  size_t curveCount() const {
    return out_.lines.size() + out_.circles.size() + out_.arcs.size() + out_.ellipses.size() +
           out_.polylines.size();
  }

  // A POLYLINE on a hidden layer goes with its vertices and its SEQEND.
  qsizetype afterVertices(qsizetype at) const {
    const qsizetype count = qsizetype(groups_.size());
    while (true) {
      const DxfEntity next = nextDxfEntity(groups_, at);
      if (next.begin >= count) return at;
      if (next.name() == "SEQEND") return next.end;
      if (next.name() != "VERTEX") return at;
      at = next.end;
    }
  }

  // False when the drawing would hold more curve points than allowed.
  bool addPolyline(std::vector<Vec2> points, bool closed, bool construction) {
    if (points.size() < 2) return true;
    if (qsizetype(points.size()) > kMaxDxfCurvePoints - curvePoints_) return false;
    curvePoints_ += qsizetype(points.size());
    out_.polylines.push_back({std::move(points), closed, construction});
    return true;
  }

  bool readEntity(const DxfEntity& e, bool construction) {
    const QByteArray& name = e.name();
    if (name == "LINE") {
      out_.lines.push_back(
          {e.number(10, 0), e.number(20, 0), e.number(11, 0), e.number(21, 0), construction});
    } else if (name == "CIRCLE") {
      out_.circles.push_back({e.number(10, 0), e.number(20, 0), e.number(40, 0), construction});
    } else if (name == "ARC") {
      out_.arcs.push_back({e.number(10, 0), e.number(20, 0), e.number(40, 0), e.number(50, 0),
                           e.number(51, 0), construction});
    } else if (name == "POINT") {
      out_.points.push_back({e.number(10, 0), e.number(20, 0)});
    } else if (name == "LWPOLYLINE") {
      readLwPolyline(e, construction);
    } else if (name == "POLYLINE") {
      polyline_ = {true, bool(flags(e, 70) & 1), construction, {}, {}, e.begin};
    } else if (name == "SPLINE") {
      return readSpline(e, construction);
    } else if (name == "ELLIPSE") {
      return readEllipse(e, construction);
    } else {
      ++out_.skipped;
    }
    return true;
  }

  void readPolylinePart(const DxfEntity& e) {
    if (e.name() == "VERTEX") {
      polyline_.points.push_back({e.number(10, 0), e.number(20, 0)});
      polyline_.bulges.push_back(e.number(42, 0));
      return;
    }
    out_.addBulgePolyline(polyline_.points, polyline_.bulges, polyline_.closed, polyline_.construction);
    if (polyline_.construction) ++out_.construction;
    polyline_ = {};
  }

  void readLwPolyline(const DxfEntity& e, bool construction) {
    std::vector<Vec2> points;
    std::vector<double> bulges;
    for (qsizetype i = e.begin + 1; i < e.end; ++i) {
      const DxfGroup& g = groups_[size_t(i)];
      if (g.code == 10) {
        points.push_back({dxfNumber(g.value), 0});
        bulges.push_back(0);
      } else if (g.code == 20 && !points.empty()) {
        points.back().y = dxfNumber(g.value);
      } else if (g.code == 42 && !bulges.empty()) {
        bulges.back() = dxfNumber(g.value);
      }
    }
    out_.addBulgePolyline(points, bulges, flags(e, 70) & 1, construction);
  }

  bool readSpline(const DxfEntity& e, bool construction) {
    DxfSpline spline;
    const double degree = e.number(71, 3);
    spline.degree = std::abs(degree) <= kMaxSplineDegree + 1 ? int(degree) : kMaxSplineDegree + 1;
    spline.closed = flags(e, 70) & 1;
    for (qsizetype i = e.begin + 1; i < e.end; ++i) {
      const DxfGroup& g = groups_[size_t(i)];
      switch (g.code) {
        case 10:
          spline.controlPoints.push_back({dxfNumber(g.value), 0});
          break;
        case 20:
          if (!spline.controlPoints.empty()) spline.controlPoints.back().y = dxfNumber(g.value);
          break;
        case 11:
          spline.fitPoints.push_back({dxfNumber(g.value), 0});
          break;
        case 21:
          if (!spline.fitPoints.empty()) spline.fitPoints.back().y = dxfNumber(g.value);
          break;
        case 40:
          spline.knots.push_back(dxfNumber(g.value));
          break;
        case 41:
          spline.weights.push_back(dxfNumber(g.value));
          break;
        default:
          break;
      }
    }
    // Checked before sampling: a spline may ask for eight points per control point.
    if (qsizetype(splinePointCount(spline)) > kMaxDxfCurvePoints - curvePoints_) return false;
    return addPolyline(splinePoints(spline), spline.closed, construction);
  }

  bool readEllipse(const DxfEntity& e, bool construction) {
    const DxfEllipseArc ellipse{{e.number(10, 0), e.number(20, 0)},
                                {e.number(11, 0), e.number(21, 0)},
                                e.number(40, 1),
                                e.number(41, 0),
                                e.number(42, 2 * std::numbers::pi)};
    if (isFullEllipse(ellipse)) {
      out_.ellipses.push_back({ellipse.centre.x, ellipse.centre.y, ellipse.major.x, ellipse.major.y,
                               ellipse.ratio, construction});
      return true;
    }
    return addPolyline(ellipsePoints(ellipse), false, construction);
  }

  const std::vector<DxfGroup>& groups_;
  const double scale_;
  DxfDrawing& out_;
  OpenPolyline polyline_;
  qsizetype curvePoints_ = 0;
};

void scale(DxfDrawing& d, double s) {
  for (DxfLine& l : d.lines) l = {l.x1 * s, l.y1 * s, l.x2 * s, l.y2 * s, l.construction};
  for (DxfCircle& c : d.circles) c = {c.cx * s, c.cy * s, c.r * s, c.construction};
  for (DxfArc& a : d.arcs) a = {a.cx * s, a.cy * s, a.r * s, a.startDeg, a.endDeg, a.construction};
  for (DxfEllipse& e : d.ellipses)
    e = {e.cx * s, e.cy * s, e.majorX * s, e.majorY * s, e.ratio, e.construction};
  for (DxfPolyline& p : d.polylines) {
    for (Vec2& v : p.points) v = v * s;
  }
  for (Vec2& v : d.points) v = v * s;
}

template <class T>
void append(std::vector<T>& to, std::vector<T>& from) {
  if (to.empty()) {
    to.swap(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

bool readDxf(const QByteArray& bytes, DxfDrawing* drawing, QString* error) {
  DxfGroupList list;
  if (!readDxfGroups(bytes, list, error)) return false;
  const std::vector<DxfGroup>& groups = list.groups;
  const qsizetype first = findDxfEntities(groups);
  if (first < 0) {
    fail(error, QStringLiteral("Kein ENTITIES-Abschnitt"));
    return false;
  }
  // Read into a drawing of its own, so that a refused file leaves the caller's untouched.
  DxfDrawing read;
  if (drawing) {
    read.skipped = drawing->skipped;
    read.hidden = drawing->hidden;
    read.construction = drawing->construction;
  }
  read.scale = dxfUnitScale(groups);
  if (!Reader(groups, read.scale, read).read(first, error)) return false;
  if (std::abs(read.scale - 1) > 1e-12) scale(read, read.scale);
  // Judged by this file alone: a file without usable geometry is refused even
  // when the drawing it was to be added to holds some already.
  if (read.isEmpty()) {
    fail(error, read.skipped > 0
                    ? QStringLiteral("Keine unterstützten 2D-Elemente (%1 übersprungen)").arg(read.skipped)
                    : QStringLiteral("Die Zeichnung ist leer"));
    return false;
  }
  if (drawing) {
    append(drawing->lines, read.lines);
    append(drawing->circles, read.circles);
    append(drawing->arcs, read.arcs);
    append(drawing->ellipses, read.ellipses);
    append(drawing->polylines, read.polylines);
    append(drawing->points, read.points);
    drawing->scale = read.scale;
    drawing->skipped = read.skipped;
    drawing->hidden = read.hidden;
    drawing->construction = read.construction;
  }
  return true;
}

bool readDxfFile(const QString& path, DxfDrawing* drawing, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(error, QStringLiteral("Datei nicht lesbar"));
    return false;
  }
  QByteArray bytes;
  switch (readBounded(file, kMaxDxfBytes, bytes)) {
    case BoundedRead::Ok:
      break;
    case BoundedRead::TooLarge:
      fail(error, dxfTooLargeText());
      return false;
    case BoundedRead::Failed:
      fail(error, QStringLiteral("Datei nicht lesbar"));
      return false;
  }
  return readDxf(bytes, drawing, error);
}

}  // namespace tvk::io
