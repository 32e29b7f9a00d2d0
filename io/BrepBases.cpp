#include "io/BrepBases.h"

#include <BRepTools_ShapeSet.hxx>
#include <Geom2d_OffsetCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomTools.hxx>
#include <GeomTools_Curve2dSet.hxx>
#include <GeomTools_CurveSet.hxx>
#include <GeomTools_SurfaceSet.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <gp_Ax1.hxx>
#include <gp_Dir.hxx>
#include <gp_Pnt.hxx>

#include <string>

namespace tvk::io {
namespace {

// The type codes of the B-rep text format.
constexpr int kTrimmedCurve = 8;
constexpr int kOffsetCurve = 9;
constexpr int kExtrusion = 6;
constexpr int kRevolution = 7;
constexpr int kTrimmedSurface = 10;
constexpr int kOffsetSurface = 11;

// A basis that the kernel would have handed on as a null handle.
struct NullBasis {};
// The geometry tables are behind us; the shapes that follow are not checked.
struct TablesDone {};

double real(std::istream& in) {
  double value = 0;
  GeomTools::GetReal(in, value);
  return value;
}

gp_Pnt point(std::istream& in) {
  const double x = real(in);
  const double y = real(in);
  const double z = real(in);
  return gp_Pnt(x, y, z);
}

// Read as the kernel reads it: the coordinates first, then a construction
// that throws for a zero vector.
gp_Dir direction(std::istream& in) {
  const double x = real(in);
  const double y = real(in);
  const double z = real(in);
  gp_Dir d;
  d.SetCoord(x, y, z);
  return d;
}

// Reads the type code and tells whether it is one of codes; otherwise puts
// the stream back where the record starts, for the kernel's own reader.
int typeOf(std::istream& in, std::initializer_list<int> codes) {
  const std::streampos start = in.tellg();
  int type = 0;
  in >> type;
  for (int code : codes)
    if (type == code) return type;
  in.seekg(start);
  return 0;
}

// Each reader below consumes what the kernel's reader of the same record
// consumes and returns what it would return, null where the kernel's record
// failed; a basis that is null ends the walk.
Handle(Geom2d_Curve) curve2d(std::istream& in) {
  const int type = typeOf(in, {kTrimmedCurve, kOffsetCurve});
  if (type == 0) return GeomTools_Curve2dSet::ReadCurve2d(in);
  try {
    if (type == kTrimmedCurve) {
      const double u1 = real(in);
      const double u2 = real(in);
      const Handle(Geom2d_Curve) basis = curve2d(in);
      if (basis.IsNull()) throw NullBasis{};
      return new Geom2d_TrimmedCurve(basis, u1, u2);
    }
    const double offset = real(in);
    const Handle(Geom2d_Curve) basis = curve2d(in);
    if (basis.IsNull()) throw NullBasis{};
    return new Geom2d_OffsetCurve(basis, offset);
  } catch (const Standard_Failure&) {
    return {};
  }
}

Handle(Geom_Curve) curve3d(std::istream& in) {
  const int type = typeOf(in, {kTrimmedCurve, kOffsetCurve});
  if (type == 0) return GeomTools_CurveSet::ReadCurve(in);
  try {
    if (type == kTrimmedCurve) {
      const double u1 = real(in);
      const double u2 = real(in);
      const Handle(Geom_Curve) basis = curve3d(in);
      if (basis.IsNull()) throw NullBasis{};
      return new Geom_TrimmedCurve(basis, u1, u2);
    }
    const double offset = real(in);
    const gp_Dir d = direction(in);
    const Handle(Geom_Curve) basis = curve3d(in);
    if (basis.IsNull()) throw NullBasis{};
    return new Geom_OffsetCurve(basis, offset, d);
  } catch (const Standard_Failure&) {
    return {};
  }
}

Handle(Geom_Surface) surface(std::istream& in) {
  const int type = typeOf(in, {kExtrusion, kRevolution, kTrimmedSurface, kOffsetSurface});
  if (type == 0) return GeomTools_SurfaceSet::ReadSurface(in);
  try {
    switch (type) {
      case kExtrusion: {
        const gp_Dir d = direction(in);
        const Handle(Geom_Curve) basis = curve3d(in);
        if (basis.IsNull()) throw NullBasis{};
        return new Geom_SurfaceOfLinearExtrusion(basis, d);
      }
      case kRevolution: {
        const gp_Pnt p = point(in);
        const gp_Dir d = direction(in);
        const Handle(Geom_Curve) basis = curve3d(in);
        if (basis.IsNull()) throw NullBasis{};
        return new Geom_SurfaceOfRevolution(basis, gp_Ax1(p, d));
      }
      case kTrimmedSurface: {
        const double u1 = real(in);
        const double u2 = real(in);
        const double v1 = real(in);
        const double v2 = real(in);
        const Handle(Geom_Surface) basis = surface(in);
        if (basis.IsNull()) throw NullBasis{};
        return new Geom_RectangularTrimmedSurface(basis, u1, u2, v1, v2);
      }
      default: {
        const double offset = real(in);
        const Handle(Geom_Surface) basis = surface(in);
        if (basis.IsNull()) throw NullBasis{};
        return new Geom_OffsetSurface(basis, offset, Standard_True);
      }
    }
  } catch (const Standard_Failure&) {
    return {};
  }
}

// One table: its name, its count, then the records; a table under another
// name ends the kernel's reading of it without consuming more than the word.
template <typename Record>
void table(std::istream& in, const char* name, Record record) {
  std::string word;
  in >> word;
  if (word != name) return;
  int count = 0;
  in >> count;
  for (int i = 0; i < count; ++i) record(in);
}

// The kernel's own reading of the header and the locations, with the
// geometry tables replaced by the walk.
class GeometryWalk : public BRepTools_ShapeSet {
 public:
  void ReadGeometry(Standard_IStream& in, const Message_ProgressRange&) override {
    table(in, "Curve2ds", curve2d);
    table(in, "Curves", curve3d);
    ReadPolygon3D(in);
    ReadPolygonOnTriangulation(in);
    table(in, "Surfaces", surface);
    throw TablesDone{};
  }
};

}  // namespace

bool brepBasesReadable(std::istream& stream) {
  try {
    GeometryWalk walk;
    walk.Read(stream);
  } catch (const NullBasis&) {
    return false;
  } catch (const TablesDone&) {
  }
  return true;
}

}  // namespace tvk::io
