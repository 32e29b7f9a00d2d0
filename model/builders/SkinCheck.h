// A cheap proof that a swept or lofted solid is valid, for the common shapes
// those builders make: a closed, consistently oriented shell of faces with one
// wire each, planar faces bounded by a simple polygon or one circle, the other
// faces by a rectangle of parameter lines. Whatever it cannot vouch for goes
// to the kernel's full shape check.
#pragma once

class TopoDS_Shape;

namespace tvk::model {

// True only where the kernel's shape check (BRepCheck_Analyzer) would find no
// fault: every test here is that check's own test or a stricter one. False
// says nothing: the shape may be valid all the same.
bool evidentlyValidSkin(const TopoDS_Shape& shape);

}  // namespace tvk::model
