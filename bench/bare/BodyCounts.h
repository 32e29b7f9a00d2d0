// The counts of the conversion's report for one body, as the bare kernel
// programs make them: faces, shells, solids, and edges with at most one face
// around them (holes in what should be a closed skin).
#pragma once

#include <BRep_Tool.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>

struct BodyCounts {
  int faces = 0, shells = 0, solids = 0, openEdges = 0;
};

inline BodyCounts countBody(const TopoDS_Shape& shape) {
  BodyCounts counts;
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) ++counts.faces;
  for (TopExp_Explorer it(shape, TopAbs_SHELL); it.More(); it.Next()) ++counts.shells;
  for (TopExp_Explorer it(shape, TopAbs_SOLID); it.More(); it.Next()) ++counts.solids;
  TopTools_IndexedDataMapOfShapeListOfShape facesOfEdges;
  TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, facesOfEdges);
  for (int e = 1; e <= facesOfEdges.Extent(); ++e)
    if (facesOfEdges(e).Extent() <= 1 && !BRep_Tool::Degenerated(TopoDS::Edge(facesOfEdges.FindKey(e))))
      ++counts.openEdges;
  return counts;
}
