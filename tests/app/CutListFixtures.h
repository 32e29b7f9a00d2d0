// Parts whose bodies the cut list describes, built by real recomputes: a
// mitred frame, a pipe with two bends, a fillet weld between two plates and a
// cabinet; and the kernel's measures the builders' info is held against.
#pragma once

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <QJsonArray>

#include <array>
#include <cmath>

#include "app/automation/ExampleModels.h"
#include "app/shell/DocumentController.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "model/ReferenceJson.h"
#include "sketch/Sketch.h"

namespace tvk::test {

struct CutListParts {
  bool frame = true, pipe = false, weld = false, cabinet = false;
};

// Replaces the controller's document by the chosen parts and recomputes.
inline void buildCutListPart(app::DocumentController& controller, const CutListParts& parts) {
  controller.newDocument();
  model::Document& doc = controller.document();
  doc.name = QStringLiteral("Werkstatt");
  const auto sketchOn = [&doc](int plane, double offset) {
    model::Feature* f = doc.addSketch(model::datumRef(plane), -1);
    if (offset != 0) f->params.insert(QStringLiteral("offset"), offset);
    return f;
  };
  if (parts.frame) {
    model::Feature* s = sketchOn(model::OriginXY, 0);
    app::addRectangle(*s->sketch, {0, 0}, {600, 400});
    doc.addFeature(
        QStringLiteral("frame"),
        {{"sketch", model::sketchRef(s->id)}, {"type", "sq"}, {"size_sq", "40"}, {"joint", "miter"}}, -1);
  }
  if (parts.pipe) {
    model::Feature* s = sketchOn(model::OriginXY, -200);
    const sketch::Vec2 corners[] = {{100, -150}, {100, 150}, {700, 150}, {700, -150}};
    std::vector<std::int32_t> points;
    for (const sketch::Vec2& c : corners) points.push_back(s->sketch->addPoint(c, true));
    for (std::size_t i = 0; i + 1 < points.size(); ++i) s->sketch->addLine(points[i], points[i + 1]);
    doc.addFeature(QStringLiteral("pipe"),
                   {{"sketch", model::sketchRef(s->id)}, {"size", "25"}, {"bendFactor", "2"}}, -1);
  }
  if (parts.weld) {
    doc.addFeature(QStringLiteral("box"), {{"length", "100"}, {"width", "60"}, {"height", "10"}}, -1);
    model::Feature* top = sketchOn(model::OriginXY, 10);
    doc.addFeature(QStringLiteral("box"),
                   {{"plane", QJsonObject{{"kind", "feature"}, {"id", top->id}}},
                    {"length", "100"},
                    {"width", "10"},
                    {"height", "50"},
                    {"op", "new"}},
                   -1);
    controller.rebuild();
    const auto& [id, upright] = *doc.finalState.bodies.rbegin();
    QJsonArray edges;
    for (TopExp_Explorer it(upright.shape, TopAbs_EDGE); it.More() && edges.isEmpty(); it.Next()) {
      const BRepAdaptor_Curve c(TopoDS::Edge(it.Current()));
      const gp_Pnt a = c.Value(c.FirstParameter()), b = c.Value(c.LastParameter());
      if (std::abs(std::abs(a.X() - b.X()) - 100) < 1e-9 && std::abs(a.Z() - 10) < 1e-9 &&
          std::abs(b.Z() - 10) < 1e-9 && std::abs(a.Y() + 5) < 1e-9 && std::abs(b.Y() + 5) < 1e-9)
        edges.append(model::Document::edgeRef(id, TopoDS::Edge(it.Current())));
    }
    doc.addFeature(QStringLiteral("weld"), {{"edges", edges}, {"throat", "3 mm"}}, -1);
  }
  if (parts.cabinet) doc.addFeature(QStringLiteral("cabinet"), {{"shelves", "2"}}, -1);
  controller.commit(QStringLiteral("Werkstatt"));
}

inline double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return std::abs(props.Mass());
}

// The sides of the exact bounding box, largest first.
inline std::array<double, 3> sortedSides(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, false, false);
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  std::array<double, 3> sides{x1 - x0, y1 - y0, z1 - z0};
  std::sort(sides.begin(), sides.end(), std::greater<>());
  return sides;
}

// The number at the start of a display text ("640,0 mm", "2,41 kg", "a3,0").
inline double leadingNumber(QString text) {
  if (text.startsWith(QLatin1Char('a'))) text.remove(0, 1);
  text.replace(QChar(0x2212), QLatin1Char('-'));
  return text.section(QLatin1Char(' '), 0, 0).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
}

}  // namespace tvk::test
