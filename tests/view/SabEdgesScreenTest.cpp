// The edges of generated SAB records drawn side by side with their vertices:
// arcs that came out reversed, turned or shortened show at a glance, and the
// midpoints the records intend are checked in the frame.
#include "app/view/Viewer.h"
#include "io/SabCurves.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SabFixtures.h"
#include "tests/view/ViewerFixtures.h"

#include <AIS_Shape.hxx>
#include <Prs3d_LineAspect.hxx>
#include <Prs3d_PointAspect.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <cmath>

namespace tvk::test {
namespace {

TEST(SabEdgesScreen, EdgesRunWhereTheirRecordsSay) {
  const QByteArray blob = sabEdgeSampler(SabWriter::Magic::Asm4);
  io::SabStream stream;
  stream.data = QByteArrayView(blob);
  io::parseSab(stream);
  io::SabContext context(stream);

  app::Viewer viewer;
  showViewer(viewer, QSize(1200, 400));
  const Quantity_Color red(1.0, 0.0, 0.0, Quantity_TOC_sRGB);
  const Quantity_Color yellow(1.0, 1.0, 0.0, Quantity_TOC_sRGB);
  for (const io::SabRecord& record : stream.records) {
    if (record.type != "edge") continue;
    const TopoDS_Edge edge = io::sabCurve(context, record);
    Handle(AIS_Shape) shown = new AIS_Shape(edge);
    shown->Attributes()->SetWireAspect(new Prs3d_LineAspect(red, Aspect_TOL_SOLID, 3.0));
    shown->Attributes()->SetPointAspect(new Prs3d_PointAspect(Aspect_TOM_BALL, yellow, 4.0));
    shown->Attributes()->SetVertexDrawMode(Prs3d_VDM_All);
    viewer.context->Display(shown, AIS_WireFrame, -1, false);
  }
  viewer.setStandardView(V3d_Zpos, false);
  viewer.fitAll(false);
  const QImage frame = viewer.grabImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(frame.save(screenshotPath(QStringLiteral("sab-edges.png"))));

  // Where each edge's middle lies by the records' intent (a reversed or
  // turned arc would bulge the other way, a shortened one end early).
  const double h = std::sqrt(0.5);
  const gp_Pnt middles[] = {
      {4, 0, 0},                // line
      {16, 0, 0},               // line of sense True
      {28, 4, 0},               // half circle, counter-clockwise from +x
      {40, 2, 0},               // half ellipse of ratio 0.5
      {52 + 2 * h, 4 * h, 0},   // quarter of the ellipse of ratio 2, major axis along y
      {64, 3, 0},               // cubic: (P0 + 3 P1 + 3 P2 + P3) / 8
      {80, -4, 0},              // full circle
      {92, 4, 0},               // half circle with vertices 0.01 off
      {104 + 4 * h, 4 * h, 0},  // rational quarter circle
  };
  for (const gp_Pnt& middle : middles) {
    const QPoint at = viewer.projectToWidget(middle);
    EXPECT_GT(countNear(frame, QRect(at - QPoint(3, 3), QSize(7, 7)), qRgb(255, 0, 0), 90), 0)
        << middle.X() << ", " << middle.Y();
  }
  // And nothing where the arcs would bulge had they come out reversed.
  for (const gp_Pnt& wrong : {gp_Pnt(28, -4, 0), gp_Pnt(40, -2, 0), gp_Pnt(64, -3, 0)}) {
    const QPoint at = viewer.projectToWidget(wrong);
    EXPECT_EQ(countNear(frame, QRect(at - QPoint(3, 3), QSize(7, 7)), qRgb(255, 0, 0), 90), 0) << wrong.X();
  }
}

}  // namespace
}  // namespace tvk::test
