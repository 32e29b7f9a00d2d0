// Picking faces and edges of recomputed bodies by a point on them, as a user
// picks them in the 3D view, and storing them as feature references.
#pragma once

#include <gtest/gtest.h>

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <QJsonObject>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Pnt.hxx>

#include "model/Document.h"
#include "tests/model/ModelFixtures.h"

namespace tvk::test {

// The first sub-shape of the kind on the body that passes through p.
inline TopoDS_Shape subShapeAt(const Model& m, int body, TopAbs_ShapeEnum kind, const gp_Pnt& p) {
  const auto found = m.state().bodies.find(body);
  if (found == m.state().bodies.end()) {
    ADD_FAILURE() << "no body " << body;
    return {};
  }
  const TopoDS_Shape vertex = BRepBuilderAPI_MakeVertex(p).Shape();
  for (TopExp_Explorer it(found->second.shape, kind); it.More(); it.Next()) {
    BRepExtrema_DistShapeShape dist(it.Current(), vertex);
    if (dist.IsDone() && dist.Value() < 1e-6) return it.Current();
  }
  ADD_FAILURE() << "nothing on body " << body << " at " << p.X() << " " << p.Y() << " " << p.Z();
  return {};
}

inline QJsonObject faceAt(const Model& m, int body, const gp_Pnt& p) {
  const TopoDS_Shape face = subShapeAt(m, body, TopAbs_FACE, p);
  return face.IsNull() ? QJsonObject() : tvk::model::Document::faceRef(body, TopoDS::Face(face));
}

inline QJsonObject edgeAt(const Model& m, int body, const gp_Pnt& p) {
  const TopoDS_Shape edge = subShapeAt(m, body, TopAbs_EDGE, p);
  return edge.IsNull() ? QJsonObject() : tvk::model::Document::edgeRef(body, TopoDS::Edge(edge));
}

}  // namespace tvk::test
