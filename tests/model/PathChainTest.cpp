// Paths of one edge take a shortcut past the wire maker and the wire
// explorer: they must give what the kernel's general tools give.
#include "model/PathChain.h"

#include <gtest/gtest.h>

#include <BRepAdaptor_Curve.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepGProp.hxx>
#include <BRepOffsetAPI_MakePipeShell.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <gp_Ax2.hxx>
#include <gp_Circ.hxx>

#include <string>
#include <vector>

namespace {

using namespace tvk::model;

// The kernel's own reading of a path: its wire maker, then its explorer.
std::vector<TopoDS_Edge> explored(const TopoDS_Wire& wire) {
  std::vector<TopoDS_Edge> out;
  for (BRepTools_WireExplorer it(wire); it.More(); it.Next()) out.push_back(it.Current());
  return out;
}

// A disc of radius 2 swept along the path from its start, as the sweep does.
std::pair<double, int> sweptDisc(const TopoDS_Wire& path) {
  const std::vector<TopoDS_Edge> edges = explored(path);
  const BRepAdaptor_Curve first(edges.front());
  gp_Pnt start;
  gp_Vec tangent;
  first.D1(edges.front().Orientation() == TopAbs_REVERSED ? first.LastParameter() : first.FirstParameter(),
           start, tangent);
  if (edges.front().Orientation() == TopAbs_REVERSED) tangent.Reverse();
  BRepOffsetAPI_MakePipeShell pipe(path);
  pipe.Add(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(start, tangent), 2))).Wire(),
           Standard_False, Standard_True);
  pipe.Build();
  if (!pipe.IsDone() || !pipe.MakeSolid()) return {0, 0};
  GProp_GProps props;
  BRepGProp::VolumeProperties(pipe.Shape(), props);
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(pipe.Shape(), TopAbs_FACE, faces);
  return {props.Mass(), faces.Extent()};
}

TEST(PathChain, OneEdgeGivesWhatTheWireMakerGives) {
  const TopoDS_Edge line = BRepBuilderAPI_MakeEdge(gp_Pnt(0, 0, 0), gp_Pnt(0, 0, 50)).Edge();
  const TopoDS_Edge arc =
      BRepBuilderAPI_MakeEdge(
          GC_MakeArcOfCircle(gp_Pnt(0, 0, 0), gp_Pnt(6, 0, 14), gp_Pnt(20, 0, 20)).Value())
          .Edge();
  const TopoDS_Edge circle = BRepBuilderAPI_MakeEdge(gp_Circ(gp_Ax2(gp_Pnt(30, 0, 0), gp::DY()), 30)).Edge();
  const struct {
    const char* name;
    TopoDS_Edge edge;
  } cases[] = {{"line", line}, {"arc", arc}, {"closed circle", circle}};
  for (const auto& c : cases)
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      const TopoDS_Edge edge = reversed ? TopoDS::Edge(c.edge.Reversed()) : c.edge;
      const TopoDS_Wire general = BRepBuilderAPI_MakeWire(edge).Wire();
      const TopoDS_Wire path = chainPath({edge});
      EXPECT_EQ(path.Closed(), general.Closed());
      ASSERT_EQ(pathEdges(path).size(), 1u);
      EXPECT_TRUE(pathEdges(path).front().IsEqual(explored(general).front()));
      EXPECT_LT(pathStart(path).Distance(pathStart(general)), 1e-12);
      EXPECT_LT(pathEnd(path).Distance(pathEnd(general)), 1e-12);
      // Started from the far end, it runs back the way the explorer runs the
      // reversed wire; a closed one stays as it is.
      const TopoDS_Wire back = pathStartingNear(path, pathEnd(general).Translated(gp_Vec(0, 0, 1e-3)));
      const std::vector<TopoDS_Edge> reference = explored(TopoDS::Wire(general.Reversed()));
      if (general.Closed()) {
        EXPECT_TRUE(pathEdges(back).front().IsEqual(pathEdges(path).front()));
      } else {
        ASSERT_EQ(pathEdges(back).size(), 1u);
        EXPECT_TRUE(pathEdges(back).front().IsEqual(reference.front()));
      }
      const auto [volume, faces] = sweptDisc(path);
      const auto [generalVolume, generalFaces] = sweptDisc(general);
      EXPECT_GT(volume, 0);
      EXPECT_NEAR(volume, generalVolume, 1e-9 * generalVolume);
      EXPECT_EQ(faces, generalFaces);
    }
}

}  // namespace
