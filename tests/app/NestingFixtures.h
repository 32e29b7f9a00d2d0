// Flat parts drawn by hand and sheet-metal parts built by real recomputes, for
// the nesting, the nesting dialog and the flat-pattern export.
#pragma once

#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>

#include <QJsonArray>

#include <cmath>
#include <vector>

#include "app/automation/ExampleModels.h"
#include "app/manufacturing/FlatPart.h"
#include "app/shell/DocumentController.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"

namespace tvk::test {

inline app::Polygon2 rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Turned by the angle (degrees) about the origin and moved, as a part may
// lie in its face's plane.
inline app::FlatPart placedAt(app::FlatPart part, double degrees, double dx = 0, double dy = 0) {
  const double a = degrees * M_PI / 180, c = std::cos(a), s = std::sin(a);
  for (app::Polygon2& outline : part.outlines)
    for (drawing::P2& p : outline) p = {p.x * c - p.y * s + dx, p.x * s + p.y * c + dy};
  return part;
}

inline app::FlatPart rectPart(double w, double h, int count = 1) {
  return {QStringLiteral("Rechteck"), {rectangle(0, 0, w, h)}, count};
}

// A plate with a rectangular hole in its middle.
inline app::FlatPart platePart(double w, double h, double hw, double hh, int count = 1) {
  return {QStringLiteral("Platte"),
          {rectangle(0, 0, w, h), rectangle((w - hw) / 2, (h - hh) / 2, (w + hw) / 2, (h + hh) / 2)},
          count};
}

// An L: the square with a notch cut from its upper right corner.
inline app::FlatPart lPart(double side, double notch, int count = 1) {
  return {QStringLiteral("Winkel"),
          {{{0, 0},
            {side, 0},
            {side, side - notch},
            {side - notch, side - notch},
            {side - notch, side},
            {0, side}}},
          count};
}

// A sheet-metal plate on the XY plane, width × depth × 2 mm, centred on the
// origin, with round holes of the radius at the given centres and one 90°
// flange of 25 mm along its front edge (y = −depth/2), unfolded by the
// flat-pattern feature. The controller's document is replaced.
inline void buildSheetPart(app::DocumentController& controller, double width, double depth,
                           const std::vector<sketch::Vec2>& holes, double radius, bool flange = true,
                           bool unfold = true) {
  controller.newDocument();
  model::Document& doc = controller.document();
  model::Feature* sketchFeature = doc.addSketch(model::datumRef(model::OriginXY), -1);
  app::addRectangle(*sketchFeature->sketch, {-width / 2, -depth / 2}, {width / 2, depth / 2});
  for (const sketch::Vec2& c : holes) sketchFeature->sketch->addCircle(c, radius);
  doc.addFeature(
      QStringLiteral("sheet_base"),
      {{"profile", app::sketchProfileRef(sketchFeature->id)}, {"thickness", "2"}, {"bendRadius", "2"}}, -1);
  controller.rebuild();
  if (flange && !doc.finalState.bodies.empty()) {
    const int id = doc.finalState.bodies.begin()->first;
    QJsonArray edges;
    for (TopExp_Explorer it(doc.finalState.bodies.begin()->second.shape, TopAbs_EDGE); it.More(); it.Next()) {
      const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
      const gp_Pnt a = BRep_Tool::Pnt(TopExp::FirstVertex(edge)),
                   b = BRep_Tool::Pnt(TopExp::LastVertex(edge));
      if (std::abs(a.Z() - 2) < 1e-9 && std::abs(b.Z() - 2) < 1e-9 && std::abs(a.Y() + depth / 2) < 1e-9 &&
          std::abs(b.Y() + depth / 2) < 1e-9 && edges.isEmpty())
        edges.append(model::Document::edgeRef(id, edge));
    }
    doc.addFeature(QStringLiteral("sheet_flange"), {{"edges", edges}, {"length", "25"}, {"angle", "90 deg"}},
                   -1);
  }
  if (unfold) doc.addFeature(QStringLiteral("sheet_flat"), {}, -1);
  controller.commit(QStringLiteral("Blech"));
}

}  // namespace tvk::test

#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <QSettings>

#include <gtest/gtest.h>

#include "app/platform/FileDialogs.h"
#include "io/DxfDrawing.h"

namespace tvk::test {

// The largest planar face's area as the kernel measures it.
inline double largestPlanarFaceArea(const TopoDS_Shape& shape) {
  double best = 0;
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    if (BRepAdaptor_Surface(TopoDS::Face(it.Current())).GetType() != GeomAbs_Plane) continue;
    GProp_GProps props;
    BRepGProp::SurfaceProperties(it.Current(), props);
    best = std::max(best, props.Mass());
  }
  return best;
}

// The manufacturing dialogs on empty settings; each test answers the file
// dialogs itself.
class ManufacturingDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { QSettings().clear(); }
  void TearDown() override {
    app::platform::setFileDialogOverride({});
    QSettings().clear();
  }
  app::DocumentController controller;
};

// The line segments of a DXF read back, chained in file order into closed
// loops (a polyline comes back as consecutive segments, each starting where
// the one before ended); segments that close no loop are dropped.
inline std::vector<app::Polygon2> chainedLoops(const io::DxfDrawing& drawing) {
  std::vector<app::Polygon2> loops;
  app::Polygon2 open;
  const auto same = [](double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by) < 1e-5;
  };
  for (const io::DxfLine& line : drawing.lines) {
    if (!open.empty() && !same(open.back().x, open.back().y, line.x1, line.y1)) open.clear();
    if (open.empty()) open.push_back({line.x1, line.y1});
    if (same(open.front().x, open.front().y, line.x2, line.y2)) {
      loops.push_back(open);
      open.clear();
    } else {
      open.push_back({line.x2, line.y2});
    }
  }
  return loops;
}

}  // namespace tvk::test
