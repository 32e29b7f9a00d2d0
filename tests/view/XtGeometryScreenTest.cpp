// One face (or edge) of each Parasolid geometry node kind side by side, as
// the reader builds them from the generator's samples, for looking at:
// offsets on the right side, ellipses the right way round, nothing cut off.
#include "io/XtGeometry.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/XtWriter.h"
#include "tests/view/ViewerFixtures.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <Precision.hxx>

#include <cmath>

namespace tvk::test {
namespace {

// An unbounded parameter range, cut to a piece of the size of the samples.
void clampRange(double& first, double& last) {
  if (Precision::IsInfinite(first) || Precision::IsInfinite(last)) {
    first = std::max(first, -0.75);
    last = std::min(last, 0.75);
  }
}

TEST(XtGeometryScreen, OneFacePerNodeKind) {
  app::Viewer viewer;
  showViewer(viewer, QSize(1400, 500));
  viewer.setStandardView(V3d_XposYnegZpos, false);
  const QImage empty = viewer.grabImage().convertToFormat(QImage::Format_RGB32);

  XtWriter writer;
  const std::vector<XtSample> samples = writeXtGeometrySamples(writer);
  io::XtStream stream = io::parseXtStream(writer.finish());
  io::XtBuildContext ctx;
  ctx.stream = &stream;
  std::vector<std::pair<const char*, gp_Pnt>> onShape;
  for (const XtSample& sample : samples) {
    SCOPED_TRACE(sample.label);
    const io::XtNode* node = &stream.nodes.at(sample.index);
    TopoDS_Shape shape;
    if (sample.surface) {
      const Handle(Geom_Surface) surface = io::xtSurface(ctx, node);
      double u0, u1, v0, v1;
      surface->Bounds(u0, u1, v0, v1);
      clampRange(u0, u1);
      clampRange(v0, v1);
      shape = BRepBuilderAPI_MakeFace(surface, u0, u1, v0, v1, 1e-7).Shape();
      onShape.emplace_back(sample.label, surface->Value((u0 + u1) / 2, (v0 + v1) / 2));
    } else {
      bool forward = true;
      bool approximated = false;
      const Handle(Geom_Curve) curve = io::xtCurve(ctx, node, forward, approximated);
      double first = curve->FirstParameter();
      double last = curve->LastParameter();
      clampRange(first, last);
      shape = BRepBuilderAPI_MakeEdge(curve, first, last).Shape();
    }
    ASSERT_FALSE(shape.IsNull());
    EXPECT_TRUE(BRepCheck_Analyzer(shape).IsValid());
    Handle(AIS_Shape) presentation = new AIS_Shape(shape);
    viewer.context->Display(presentation, sample.surface ? AIS_Shaded : AIS_WireFrame, 0, false);
  }
  viewer.fitAll(false);
  const QImage frame = viewer.grabImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_TRUE(frame.save(screenshotPath(QStringLiteral("xt-geometry.png"))));
  // A point on each face shows the face, not the background.
  for (const auto& [label, point] : onShape) {
    const QPoint at = viewer.projectToWidget(point);
    ASSERT_TRUE(frame.rect().contains(at)) << label;
    EXPECT_GT(channelDistance(frame.pixel(at), empty.pixel(at)), 20) << label;
  }
}

}  // namespace
}  // namespace tvk::test
