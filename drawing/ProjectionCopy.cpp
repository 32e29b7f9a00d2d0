#include <BRep_Builder.hxx>
#include <BRep_CurveRepresentation.hxx>
#include <BRep_PointOnCurve.hxx>
#include <BRep_PointOnCurveOnSurface.hxx>
#include <BRep_PointOnSurface.hxx>
#include <BRep_TEdge.hxx>
#include <BRep_TFace.hxx>
#include <BRep_TVertex.hxx>
#include <OSD_Parallel.hxx>
#include <TopoDS_Iterator.hxx>
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "drawing/ProjectionDetail.h"

namespace tvk::drawing::detail {

namespace {

bool isMesh(const Handle(BRep_CurveRepresentation) & rep) {
  return rep->IsPolygon3D() || rep->IsPolygonOnTriangulation() || rep->IsPolygonOnClosedTriangulation() ||
         rep->IsPolygonOnSurface() || rep->IsPolygonOnClosedSurface();
}

Handle(TopoDS_TShape) copyEdge(const BRep_TEdge& edge) {
  Handle(BRep_TEdge) copy = new BRep_TEdge();
  copy->Tolerance(edge.Tolerance());
  copy->Degenerated(edge.Degenerated());
  copy->SameParameter(edge.SameParameter());
  copy->SameRange(edge.SameRange());
  // Curves, curves on surfaces and the regularity between faces (which tells
  // the hidden-line removal smooth edges from sharp ones); the polygons belong
  // to a mesh and stay behind. Copy() shares the geometry it points to.
  for (BRep_ListIteratorOfListOfCurveRepresentation it(edge.Curves()); it.More(); it.Next())
    if (!isMesh(it.Value())) copy->ChangeCurves().Append(it.Value()->Copy());
  return copy;
}

Handle(TopoDS_TShape) copyVertex(const BRep_TVertex& vertex) {
  Handle(BRep_TVertex) copy = new BRep_TVertex();
  copy->Pnt(vertex.Pnt());
  copy->Tolerance(vertex.Tolerance());
  // The parameters of the vertex on its edges' curves.
  for (BRep_ListIteratorOfListOfPointRepresentation it(vertex.Points()); it.More(); it.Next()) {
    const Handle(BRep_PointRepresentation)& p = it.Value();
    Handle(BRep_PointRepresentation) rep;
    if (p->IsPointOnCurve())
      rep = new BRep_PointOnCurve(p->Parameter(), p->Curve(), p->Location());
    else if (p->IsPointOnCurveOnSurface())
      rep = new BRep_PointOnCurveOnSurface(p->Parameter(), p->PCurve(), p->Surface(), p->Location());
    else if (p->IsPointOnSurface())
      rep = new BRep_PointOnSurface(p->Parameter(), p->Parameter2(), p->Surface(), p->Location());
    if (!rep.IsNull()) copy->ChangePoints().Append(rep);
  }
  return copy;
}

// The copies of the shared sub-shapes by their originals, an open-addressed
// table: tens of thousands of edges and vertices without a node each. The
// copies are held by the parents they are added to.
class CopyMap {
 public:
  TopoDS_TShape* find(const TopoDS_TShape* original) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = slot(original);; i = (i + 1) & (slots_.size() - 1)) {
      if (slots_[i].first == original) return slots_[i].second;
      if (!slots_[i].first) return nullptr;
    }
  }

  void add(const TopoDS_TShape* original, TopoDS_TShape* copy) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    std::size_t i = slot(original);
    while (slots_[i].first) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {original, copy};
    ++size_;
  }

 private:
  std::size_t slot(const TopoDS_TShape* original) const {
    // The allocator's alignment leaves the low bits alike.
    const auto key = reinterpret_cast<std::uintptr_t>(original) >> 4;
    return (key * 0x9E3779B97F4A7C15ull >> 20) & (slots_.size() - 1);
  }

  void grow() {
    std::vector<std::pair<const TopoDS_TShape*, TopoDS_TShape*>> old(
        std::max<std::size_t>(1024, 2 * slots_.size()));
    old.swap(slots_);
    size_ = 0;
    for (const auto& [original, copy] : old)
      if (original) add(original, copy);
  }

  std::vector<std::pair<const TopoDS_TShape*, TopoDS_TShape*>> slots_;
  std::size_t size_ = 0;
};

class Copier {
 public:
  TopoDS_Shape copy(const TopoDS_Shape& shape) {
    TopoDS_Shape result;
    result.TShape(copyOf(shape.TShape()));
    result.Location(shape.Location());
    result.Orientation(shape.Orientation());
    return result;
  }

 private:
  Handle(TopoDS_TShape) copyOf(const Handle(TopoDS_TShape) & original) {
    if (TopoDS_TShape* found = done_.find(original.get())) return found;
    Handle(TopoDS_TShape) copy;
    // The exact kinds a model is made of, told apart without a dynamic cast
    // for each of thousands of sub-shapes; anything else takes the casts.
    const TopAbs_ShapeEnum type = original->ShapeType();
    const Handle(Standard_Type)& kind = original->DynamicType();
    const BRep_TEdge* edge = nullptr;
    const BRep_TVertex* vertex = nullptr;
    if (type == TopAbs_EDGE)
      edge = kind == STANDARD_TYPE(BRep_TEdge) ? static_cast<const BRep_TEdge*>(original.get())
                                               : dynamic_cast<const BRep_TEdge*>(original.get());
    else if (type == TopAbs_VERTEX)
      vertex = kind == STANDARD_TYPE(BRep_TVertex) ? static_cast<const BRep_TVertex*>(original.get())
                                                   : dynamic_cast<const BRep_TVertex*>(original.get());
    if (edge) {
      copy = copyEdge(*edge);
    } else if (vertex) {
      copy = copyVertex(*vertex);
    } else {
      // A face's empty copy keeps its surface, location and tolerance but no
      // triangulation.
      copy = original->EmptyCopy();
      if (type == TopAbs_FACE) {
        const BRep_TFace* face = kind == STANDARD_TYPE(BRep_TFace)
                                     ? static_cast<const BRep_TFace*>(original.get())
                                     : dynamic_cast<const BRep_TFace*>(original.get());
        if (face) static_cast<BRep_TFace*>(copy.get())->NaturalRestriction(face->NaturalRestriction());
      }
    }
    // Both in place, so that the children keep their own location and
    // orientation relative to the parent.
    TopoDS_Shape source, parent;
    source.TShape(original);
    source.Orientation(TopAbs_FORWARD);
    parent.TShape(copy);
    parent.Orientation(TopAbs_FORWARD);
    for (TopoDS_Iterator it(source, false, false); it.More(); it.Next())
      builder_.Add(parent, this->copy(it.Value()));
    copy->Orientable(original->Orientable());
    copy->Closed(original->Closed());
    copy->Infinite(original->Infinite());
    copy->Convex(original->Convex());
    copy->Checked(original->Checked());
    copy->Free(original->Free());
    done_.add(original.get(), copy.get());
    return copy;
  }

  BRep_Builder builder_;
  // Keeps shared sub-shapes shared in the copy.
  CopyMap done_;
};

}  // namespace

TopoDS_Shape copyTopology(const TopoDS_Shape& shape) {
  if (shape.IsNull()) return shape;
  return Copier().copy(shape);
}

MeshCopy copyForMeshing(const TopoDS_Shape& shape, double deflection) {
  MeshCopy out;
  // The mesher waits for both and keeps every core busy afterwards; the two
  // only read the shape.
  OSD_Parallel::For(0, 2, [&](int task) {
    if (task == 0)
      out.shape = copyTopology(shape);
    else
      out.deflection = meshDeflection(shape, deflection);
  });
  return out;
}

void copyTwice(const TopoDS_Shape& shape, TopoDS_Shape& first, TopoDS_Shape& second) {
  OSD_Parallel::For(0, 2, [&](int task) { (task == 0 ? first : second) = copyTopology(shape); });
}

}  // namespace tvk::drawing::detail
