// The bodies of the Parasolid and Solid Edge import benchmarks: a generated
// stream of about 10 000 faces (boxes and cylinders as separate bodies), a
// STEP file of the same bodies written by the kernel, and the same B-rep
// built straight from the generator's numbers with the kernel calls the
// reader makes (shared edges, parameter curves, healing, scaling) without
// parsing anything.
#pragma once

#include "io/ForeignReaders.h"
#include "io/Import.h"
#include "tests/support/XtWriter.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GC_MakeCircle.hxx>
#include <GProp_GProps.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <ShapeFix_Edge.hxx>
#include <ShapeFix_Shape.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Trsf.hxx>

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace tvk::bench {

constexpr int kBoxes = 1000;
constexpr int kCylinders = 1334;  // 6 * 1000 + 3 * 1334 = 10 002 faces
constexpr int kSheets = 20;       // and a few B-spline faces, one per sheet body
constexpr int kBodies = kBoxes + kCylinders + kSheets;
constexpr int kFaces = 6 * kBoxes + 3 * kCylinders + kSheets;

inline gp_Pnt boxCorner(int i) {
  return gp_Pnt(0.05 * (i % 40), 0.05 * (i / 40), 0);
}
inline gp_Pnt cylinderBase(int i) {
  return gp_Pnt(0.05 * (i % 40), 0.05 * (i / 40), 0.1);
}

// The generator's wavy patch, moved above the cylinders.
inline std::vector<double> sheetPoles(int i) {
  std::vector<double> poles = tvk::test::xtSheetPoles();
  for (std::size_t k = 0; k < poles.size(); k += 3) {
    poles[k] += 0.05 * i;
    poles[k + 2] += 0.2;
  }
  return poles;
}

inline QTemporaryDir& scratch() {
  static QTemporaryDir dir;
  return dir;
}

inline const QByteArray& streamBytes() {
  static const QByteArray bytes = [] {
    tvk::test::XtWriter w;
    for (int i = 0; i < kBoxes; ++i) {
      const gp_Pnt p = boxCorner(i);
      tvk::test::writeXtBox(w, p.X(), p.Y(), p.Z(), p.X() + 0.02, p.Y() + 0.03, p.Z() + 0.04);
    }
    for (int i = 0; i < kCylinders; ++i) {
      const gp_Pnt p = cylinderBase(i);
      tvk::test::writeXtCylinder(w, p.X(), p.Y(), p.Z(), 0.01, 0.025);
    }
    for (int i = 0; i < kSheets; ++i) tvk::test::writeXtBSplineSheet(w, sheetPoles(i));
    return w.finish();
  }();
  return bytes;
}

inline const QString& streamFile() {
  static const QString path = [] {
    const QString file = scratch().filePath(QStringLiteral("zehntausend.x_b"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(streamBytes()) != streamBytes().size()) std::abort();
    return file;
  }();
  return path;
}

inline const QString& stepFile() {
  static const QString path = [] {
    const QString file = scratch().filePath(QStringLiteral("zehntausend.step"));
    STEPControl_Controller::Init();
    // The writer's statistics of every transfer would bury the figures.
    Message::DefaultMessenger()->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
    // One transfer of all bodies: each transfer of its own recomputes the
    // writer's whole entity graph, and the file took half an hour.
    STEPControl_Writer writer;
    BRep_Builder builder;
    TopoDS_Compound all;
    builder.MakeCompound(all);
    for (const tvk::io::ImportedBody& body : tvk::io::readParasolid(streamBytes(), nullptr))
      builder.Add(all, body.shape);
    writer.Transfer(all, STEPControl_AsIs);
    if (writer.Write(QFile::encodeName(file).constData()) != IFSelect_RetDone) std::abort();
    return file;
  }();
  return path;
}

// The reader's finishing of a body: parameter curves, healing, scaling; a
// solid's shell goes into its solid, a sheet's stays a shell.
inline TopoDS_Shape finish(const BRep_Builder& builder, const TopoDS_Shell& shell, bool solidBody = true) {
  for (TopExp_Explorer face(shell, TopAbs_FACE); face.More(); face.Next()) {
    for (TopExp_Explorer edge(face.Current(), TopAbs_EDGE); edge.More(); edge.Next()) {
      Handle(ShapeFix_Edge) fix = new ShapeFix_Edge;
      fix->FixAddPCurve(TopoDS::Edge(edge.Current()), TopoDS::Face(face.Current()), false, 1e-7);
    }
  }
  TopoDS_Compound compound;
  builder.MakeCompound(compound);
  if (solidBody) {
    TopoDS_Solid solid;
    builder.MakeSolid(solid);
    builder.Add(solid, shell);
    builder.Add(compound, solid);
  } else {
    builder.Add(compound, shell);
  }
  Handle(ShapeFix_Shape) heal = new ShapeFix_Shape(compound);
  heal->SetPrecision(1e-7);
  heal->SetMaxTolerance(1e-3);
  heal->Perform();
  gp_Trsf scale;
  scale.SetScaleFactor(1000);
  return BRepBuilderAPI_Transform(heal->Shape(), scale, true).Shape();
}

inline TopoDS_Shape bareBox(const gp_Pnt& origin) {
  const BRep_Builder builder;
  auto corner = [&](int i) {
    return origin.Translated(gp_Vec((i & 1) ? 0.02 : 0, (i & 2) ? 0.03 : 0, (i & 4) ? 0.04 : 0));
  };
  TopoDS_Vertex vertices[8];
  for (int i = 0; i < 8; ++i) builder.MakeVertex(vertices[i], corner(i), 1e-7);
  std::map<std::pair<int, int>, TopoDS_Edge> edges;
  auto edgeBetween = [&](int a, int b) {
    if (const auto it = edges.find({b, a}); it != edges.end()) return TopoDS::Edge(it->second.Reversed());
    const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(
        new Geom_Line(corner(a), gp_Dir(gp_Vec(corner(a), corner(b)))), vertices[a], vertices[b]);
    edges[{a, b}] = edge;
    return edge;
  };
  const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                           {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const gp_Dir normals[6] = {-gp::DZ(), gp::DZ(), -gp::DY(), gp::DY(), -gp::DX(), gp::DX()};
  TopoDS_Shell shell;
  builder.MakeShell(shell);
  for (int f = 0; f < 6; ++f) {
    TopoDS_Face face;
    builder.MakeFace(face, new Geom_Plane(corner(sides[f][0]), normals[f]), 1e-7);
    TopoDS_Wire wire;
    builder.MakeWire(wire);
    for (int k = 0; k < 4; ++k) builder.Add(wire, edgeBetween(sides[f][k], sides[f][(k + 1) % 4]));
    builder.Add(face, wire);
    builder.Add(shell, face);
  }
  return finish(builder, shell);
}

inline TopoDS_Shape bareCylinder(const gp_Pnt& base) {
  const BRep_Builder builder;
  TopoDS_Edge rings[2];
  TopoDS_Shell shell;
  builder.MakeShell(shell);
  for (int k = 0; k < 2; ++k) {
    const gp_Ax2 frame(base.Translated(gp_Vec(0, 0, 0.025 * k)), gp::DZ());
    rings[k] = BRepBuilderAPI_MakeEdge(GC_MakeCircle(frame, 0.01).Value());
    TopoDS_Face cap;
    builder.MakeFace(cap, new Geom_Plane(frame.Location(), k ? gp::DZ() : -gp::DZ()), 1e-7);
    TopoDS_Wire wire;
    builder.MakeWire(wire);
    builder.Add(wire, k ? rings[k] : TopoDS::Edge(rings[k].Reversed()));
    builder.Add(cap, wire);
    builder.Add(shell, cap);
  }
  TopoDS_Face side;
  builder.MakeFace(side, new Geom_CylindricalSurface(gp_Ax3(base, gp::DZ(), gp::DX()), 0.01), 1e-7);
  for (int k = 0; k < 2; ++k) {
    TopoDS_Wire wire;
    builder.MakeWire(wire);
    builder.Add(wire, k ? TopoDS::Edge(rings[k].Reversed()) : rings[k]);
    builder.Add(side, wire);
  }
  builder.Add(shell, side);
  return finish(builder, shell);
}

// One bicubic patch bounded by the cubic curves of its border, as the
// generator writes it (poles row by row, v running fastest).
inline TopoDS_Shape bareSheet(const std::vector<double>& poles) {
  const BRep_Builder builder;
  auto pole = [&](int i, int j) {
    const std::size_t at = static_cast<std::size_t>(3 * (4 * i + j));
    return gp_Pnt(poles[at], poles[at + 1], poles[at + 2]);
  };
  TColgp_Array2OfPnt net(1, 4, 1, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) net(i + 1, j + 1) = pole(i, j);
  TColStd_Array1OfReal knots(1, 2);
  knots(1) = 0;
  knots(2) = 1;
  TColStd_Array1OfInteger mults(1, 2);
  mults.Init(4);
  TopoDS_Vertex corners[4];
  const gp_Pnt at[4] = {pole(0, 0), pole(3, 0), pole(3, 3), pole(0, 3)};
  for (int k = 0; k < 4; ++k) builder.MakeVertex(corners[k], at[k], 1e-7);
  auto border = [&](bool alongU, int fixed, int from, int to) {
    TColgp_Array1OfPnt points(1, 4);
    for (int k = 0; k < 4; ++k) points(k + 1) = alongU ? pole(k, fixed) : pole(fixed, k);
    return BRepBuilderAPI_MakeEdge(new Geom_BSplineCurve(points, knots, mults, 3), corners[from], corners[to])
        .Edge();
  };
  TopoDS_Wire wire;
  builder.MakeWire(wire);
  builder.Add(wire, border(true, 0, 0, 1));
  builder.Add(wire, border(false, 3, 1, 2));
  builder.Add(wire, border(true, 3, 3, 2).Reversed());
  builder.Add(wire, border(false, 0, 0, 3).Reversed());
  TopoDS_Face face;
  builder.MakeFace(face, new Geom_BSplineSurface(net, knots, knots, mults, mults, 3, 3), 1e-7);
  builder.Add(face, wire);
  TopoDS_Shell shell;
  builder.MakeShell(shell);
  builder.Add(shell, face);
  return finish(builder, shell, false);
}

// The kernel's STEP reader on the STEP file, read and transferred.
inline void stepReadAndTransfer() {
  STEPControl_Reader reader;
  if (reader.ReadFile(QFile::encodeName(stepFile()).constData()) != IFSelect_RetDone) std::abort();
  reader.TransferRoots();
  int faces = 0;
  for (TopExp_Explorer face(reader.OneShape(), TopAbs_FACE); face.More(); face.Next()) ++faces;
  if (faces != kFaces) std::abort();
}

// The same bodies built without parsing.
inline std::vector<TopoDS_Shape> bareBodies() {
  std::vector<TopoDS_Shape> shapes;
  shapes.reserve(kBodies);
  for (int i = 0; i < kBoxes; ++i) shapes.push_back(bareBox(boxCorner(i)));
  for (int i = 0; i < kCylinders; ++i) shapes.push_back(bareCylinder(cylinderBase(i)));
  for (int i = 0; i < kSheets; ++i) shapes.push_back(bareSheet(sheetPoles(i)));
  return shapes;
}

inline void buildAllWithoutParsing() {
  benchmark::DoNotOptimize(bareBodies().data());
}

inline double areaOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::SurfaceProperties(shape, props);
  return props.Mass();
}

// Both sides build the same bodies: the same count and, body by body, the
// same area; checked once before anything is timed.
inline void checkImportMatchesTheBareBodies(const QString& path) {
  const tvk::io::ImportResult result = tvk::io::importShapes(path);
  const std::vector<TopoDS_Shape> bare = bareBodies();
  if (result.bodies.size() != kBodies || bare.size() != std::size_t(kBodies)) std::abort();
  for (int i = 0; i < kBodies; ++i) {
    const double ours = areaOf(result.bodies[i].shape), theirs = areaOf(bare[std::size_t(i)]);
    if (std::abs(ours - theirs) > 1e-6 * theirs) {
      std::fprintf(stderr, "Körper %d: Fläche %.9g statt %.9g mm²\n", i + 1, ours, theirs);
      std::abort();
    }
  }
}

// The import of the file through the front end, checked for every body.
inline void importAll(const QString& path) {
  const tvk::io::ImportResult result = tvk::io::importShapes(path);
  if (result.bodies.size() != kBodies) std::abort();
  benchmark::DoNotOptimize(result.bodies.data());
}

}  // namespace tvk::bench
