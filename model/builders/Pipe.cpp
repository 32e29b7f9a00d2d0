// Pipes laid along the lines of a sketch: connected lines form one run whose
// centre line turns in a circular bend at every corner.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipe.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <QJsonObject>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2.hxx>
#include <gp_Vec.hxx>

#include <cmath>
#include <deque>
#include <list>
#include <vector>

#include "model/BuildState.h"
#include "model/ExecContext.h"
#include "model/Executors.h"
#include "model/FeatureError.h"
#include "model/ShapeOps.h"
#include "model/ValueText.h"
#include "model/builders/Bodies.h"
#include "model/builders/PipeSizes.h"
#include "model/builders/ProfileSection.h"
#include "model/builders/SketchLines.h"
#include "model/builders/SketchParam.h"
#include "model/builders/SteelMass.h"

namespace tvk::model {

namespace {

const PipeSize& sizeRow(const QString& key) {
  const std::vector<PipeSize>& rows = pipeSizes();
  for (const PipeSize& row : rows)
    if (key == QLatin1String(row.key)) return row;
  return rows[4];  // DN 40
}

// Joins segments end to end into polylines. Each chain grows at either end
// until no remaining segment touches it; at a point where three or more lines
// meet only two join.
std::vector<std::deque<gp_Pnt>> chains(const std::vector<LineSegment>& segments, double tol) {
  std::list<LineSegment> rest(segments.begin(), segments.end());
  std::vector<std::deque<gp_Pnt>> out;
  while (!rest.empty()) {
    std::deque<gp_Pnt> chain{rest.front().start, rest.front().end};
    rest.pop_front();
    for (auto it = rest.begin(); it != rest.end();) {
      const gp_Pnt& a = it->start;
      const gp_Pnt& b = it->end;
      if (a.Distance(chain.back()) < tol)
        chain.push_back(b);
      else if (b.Distance(chain.back()) < tol)
        chain.push_back(a);
      else if (a.Distance(chain.front()) < tol)
        chain.push_front(b);
      else if (b.Distance(chain.front()) < tol)
        chain.push_front(a);
      else {
        ++it;
        continue;
      }
      rest.erase(it);
      it = rest.begin();
    }
    out.push_back(std::move(chain));
  }
  return out;
}

struct CentreLine {
  TopoDS_Wire wire;
  double straight = 0;
  int bends = 0;
};

CentreLine centreLine(const std::deque<gp_Pnt>& pts, double radius) {
  CentreLine out;
  BRepBuilderAPI_MakeWire wire;
  gp_Pnt cur = pts.front();
  const auto line = [&](const gp_Pnt& to) {
    const double length = cur.Distance(to);
    if (length > 1e-9) {
      wire.Add(BRepBuilderAPI_MakeEdge(cur, to).Edge());
      out.straight += length;
    }
  };
  for (std::size_t k = 1; k < pts.size(); ++k) {
    const gp_Pnt& v = pts[k];
    const bool last = k + 1 == pts.size();
    if (last || gp_Vec(pts[k - 1], v).Angle(gp_Vec(v, pts[k + 1])) <= 1e-6) {
      line(v);
      cur = v;
      continue;
    }
    const gp_Pnt& a = pts[k - 1];
    const gp_Pnt& b = pts[k + 1];
    const gp_Vec d1 = gp_Vec(a, v).Normalized();
    const gp_Vec d2 = gp_Vec(v, b).Normalized();
    const double theta = gp_Dir(d1).Angle(gp_Dir(d2));
    const double setback = std::tan(theta / 2) * radius;
    if (a.Distance(v) * 0.5 + 1e-9 < setback || v.Distance(b) * 0.5 + 1e-9 < setback)
      throw FeatureError(QStringLiteral("Biegeradius %1 mm passt nicht – Strecken zu kurz")
                             .arg(formatValueComma(radius, 1))
                             .toStdString());
    const gp_Pnt t1 = v.Translated(-d1 * setback);
    const gp_Pnt t2 = v.Translated(d2 * setback);
    line(t1);
    const gp_Vec m = (d2 - d1).Normalized();
    const gp_Pnt centre = v.Translated(m * (radius / std::cos(theta / 2)));
    const gp_Pnt middle = centre.Translated(gp_Vec(centre, v).Normalized() * radius);
    wire.Add(BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(t1, middle, t2).Value()).Edge());
    ++out.bends;
    cur = t2;
  }
  if (!wire.IsDone()) throw FeatureError("Leitungsverlauf nicht zusammenhängend");
  out.wire = wire.Wire();
  return out;
}

}  // namespace

void execPipe(ExecContext& ctx) {
  const SketchEntry& sketch =
      resolveSketchRef(ctx, QStringLiteral("sketch"), "Skizze mit dem Leitungsverlauf (Linienzug) wählen");
  const std::vector<LineSegment> segments = sketchLineSegments(sketch);
  if (segments.empty()) throw FeatureError("Die Skizze enthält keine Linien");
  const PipeSize& size = sizeRow(ctx.text(QStringLiteral("size")));
  const double outer = size.outerDiameter;
  const double radius = ctx.number(QStringLiteral("bendFactor")) * outer;
  const double tol = lineJoinTolerance(*ctx.state);
  const QString label = QString::fromUtf8(size.label);

  int made = 0;
  for (const std::deque<gp_Pnt>& pts : chains(segments, tol)) {
    const CentreLine centre = centreLine(pts, radius);

    const gp_Ax2 frame(pts[0], gp_Dir(gp_Vec(pts[0], pts[1])));
    const TopoDS_Shape ringCut = ringSection(frame, outer / 2, outer / 2 - size.wall);
    TopoDS_Shape ring;
    for (TopExp_Explorer it(ringCut, TopAbs_FACE); it.More(); it.Next()) ring = it.Current();

    BRepOffsetAPI_MakePipe sweep(centre.wire, ring);
    sweep.Build();
    if (!sweep.IsDone()) throw FeatureError("Rohr konnte nicht erzeugt werden");
    const TopoDS_Shape pipe = sweep.Shape();

    GProp_GProps length;
    BRepGProp::LinearProperties(centre.wire, length);

    const int id = addBody(ctx, pipe, QStringLiteral("Rohr %1").arg(label));
    ctx.state->bodies.at(id).info = QJsonObject{
        {"kind", "pipe"},
        {"profile", label},
        {"length", length.Mass()},
        {"straight", centre.straight},
        {"bends", centre.bends},
        {"radius", radius},
        {"mass", steelMass(shapeVolume(pipe))},
    };
    ++made;
  }
  if (made == 0) throw FeatureError("Kein Leitungsverlauf gefunden");
}

}  // namespace tvk::model
