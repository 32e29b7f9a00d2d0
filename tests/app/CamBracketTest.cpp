// The milling core from outside: the example bracket machined in the
// material-removal simulator, its finished height field saved as a picture.
#include <gtest/gtest.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <QImage>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>
#include <memory>

#include "app/automation/ExampleModels.h"
#include "cam/Toolpaths.h"
#include "model/Document.h"
#include "tests/support/MillChecks.h"
#include "tests/support/ModalAnswer.h"

using namespace tvk;
using namespace tvk::test;
using cam::Operation;

TEST(CamBracket, ExampleBracketMachinesCleanInTheSimulator) {
  model::Document doc;
  ASSERT_TRUE(app::fillExample(doc, QStringLiteral("bracket"), [&doc] { doc.recompute(); }));
  ASSERT_FALSE(doc.finalState.bodies.empty());
  const TopoDS_Shape body = doc.finalState.bodies.begin()->second.shape;

  // The bottom face (down at z 0) and the ⌀9 bores of the two counterbored holes.
  Operation contour, drill;
  for (TopExp_Explorer ex(body, TopAbs_FACE); ex.More(); ex.Next()) {
    const TopoDS_Face f = TopoDS::Face(ex.Current());
    const BRepAdaptor_Surface s(f);
    Bnd_Box b;
    BRepBndLib::AddOptimal(f, b, false, false);
    if (s.GetType() == GeomAbs_Plane && std::abs(b.CornerMax().Z()) < 1e-6) contour.faces.push_back(f);
    if (s.GetType() == GeomAbs_Cylinder && std::abs(s.Cylinder().Radius() - 4.5) < 1e-6 &&
        std::abs(s.Cylinder().Axis().Direction().Z()) > 0.999999)
      drill.faces.push_back(f);
  }
  ASSERT_EQ(contour.faces.size(), 1u);
  ASSERT_EQ(drill.faces.size(), 2u);
  Operation face;
  face.kind = Operation::FaceMill;
  face.depth = 1;
  face.tool = {1, 0, 16, 1200, 300, 8000, 2, 0.6};
  contour.kind = Operation::Contour;
  contour.tool = {2, 0, 8, 800, 250, 10000, 4, 0.45};
  drill.kind = Operation::Drill;
  drill.tool = {3, 1, 9, 200, 150, 3000, 2, 0.45};
  drill.peck = 4;

  const cam::Setup setup;
  const cam::StockBox stock = cam::stockBox(body, setup);
  const std::vector<Operation> ops = {face, contour, drill};
  std::vector<cam::Toolpath> paths;
  for (const Operation& op : ops) {
    paths.push_back(cam::computeToolpaths(setup, op, body));
    ASSERT_TRUE(paths.back().ok) << paths.back().error.toStdString();
  }
  ASSERT_EQ(paths[2].holes.size(), 2u);

  MillSimulator sim(stock.xmin, stock.ymin, stock.xmax, stock.ymax, stock.zmax);
  const MillFindings found = machine(sim, body, stock, ops, paths);
  EXPECT_TRUE(found.rapidHits.empty()) << joined(found.rapidHits);
  // No gouge: the upright with its horizontal bore above the plate keeps its top.
  EXPECT_TRUE(found.gouges.empty()) << joined(found.gouges);
  EXPECT_TRUE(found.outside.empty()) << joined(found.outside);

  // Holes round and through, the outline cut all round below the bottom.
  for (const cam::DrilledHole& h : paths[2].holes) {
    EXPECT_NEAR(std::abs(h.x), 42, 1e-6);
    for (int k = 0; k < 16; ++k) {
      const double a = k * M_PI / 8;
      EXPECT_LT(sim.heightAt(h.x + 4.2 * std::cos(a), h.y + 4.2 * std::sin(a)), 0) << k;
    }
  }
  for (const auto& [x, y] : {std::pair{-61.0, 0.0}, {61.0, 0.0}, {0.0, -36.0}, {0.0, 36.0}, {-60.0, -35.0}})
    EXPECT_LE(sim.heightAt(x, y), -0.5 + 1e-9) << x << " " << y;

  // Grey picture of the finished field: white at the stock top, black 3 mm below the bottom.
  QImage picture(sim.nx(), sim.ny(), QImage::Format_Grayscale8);
  const double lo = stock.zmin - 3, hi = stock.zmax;
  for (int j = 0; j < sim.ny(); ++j)
    for (int i = 0; i < sim.nx(); ++i) {
      const double t = std::clamp((sim.height(i, j) - lo) / (hi - lo), 0.0, 1.0);
      picture.setPixel(i, sim.ny() - 1 - j, qRgb(int(t * 255), int(t * 255), int(t * 255)));
    }
  EXPECT_TRUE(picture.save(screenshotPath(QStringLiteral("cam-heightfield.png"))));
}
