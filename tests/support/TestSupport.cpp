#include "tests/support/TestSupport.h"

#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Curve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Shell.hxx>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace tvk::test {

TempDir::TempDir() {
  dir_.setAutoRemove(true);
}

QString TempDir::file(const QString& name) const {
  return QDir(dir_.path()).filePath(name);
}

QString TempDir::write(const QString& name, const QByteArray& bytes) const {
  const QString path = file(name);
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
  return path;
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

bool withFullDisk(const std::function<bool()>& write) {
  rlimit saved{};
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Past the limit the kernel sends SIGXFSZ, which would end the process.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 64;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool result = write();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  return result;
}

QString compiledGermanLocale() {
  static QTemporaryDir dir;
  static const bool built = [] {
    if (!dir.isValid()) return false;
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"),
                    {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                     QStringLiteral("UTF-8"), QDir(dir.path()).filePath(QStringLiteral("de_DE.UTF-8"))});
    return localedef.waitForFinished(60000) &&
           QFileInfo(QDir(dir.path()).filePath(QStringLiteral("de_DE.UTF-8"))).isDir();
  }();
  return built ? dir.path() : QString();
}

static int countOf(const TopoDS_Shape& s, TopAbs_ShapeEnum kind) {
  TopTools_IndexedMapOfShape map;
  TopExp::MapShapes(s, kind, map);
  return map.Extent();
}

TopoDS_Shape cylinderWithBareSide(bool open) {
  const TopoDS_Shape cylinder = BRepPrimAPI_MakeCylinder(10, 20).Shape();
  const TopoDS_Face side = TopoDS::Face(TopExp_Explorer(cylinder, TopAbs_FACE).Current());
  BRep_Builder builder;
  for (TopExp_Explorer it(side, TopAbs_EDGE); it.More(); it.Next()) {
    const TopoDS_Edge& edge = TopoDS::Edge(it.Current());
    if (BRep_Tool::IsClosed(edge, side)) {
      builder.UpdateEdge(edge, Handle(Geom2d_Curve)(), Handle(Geom2d_Curve)(), side, 1e-7);
    } else {
      builder.UpdateEdge(edge, Handle(Geom2d_Curve)(), side, 1e-7);
    }
  }
  if (!open) return cylinder;
  TopoDS_Shell cup;
  builder.MakeShell(cup);
  TopExp_Explorer faces(cylinder, TopAbs_FACE);
  builder.Add(cup, faces.Current());
  faces.Next();
  builder.Add(cup, faces.Current());
  return cup;
}

ShapeMeasure measure(const TopoDS_Shape& shape) {
  ShapeMeasure m;
  if (shape.IsNull()) return m;
  GProp_GProps vol, surf;
  BRepGProp::VolumeProperties(shape, vol);
  BRepGProp::SurfaceProperties(shape, surf);
  m.volume = vol.Mass();
  m.area = surf.Mass();
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, false, false);
  if (!box.IsVoid()) box.Get(m.xmin, m.ymin, m.zmin, m.xmax, m.ymax, m.zmax);
  m.solids = countOf(shape, TopAbs_SOLID);
  m.shells = countOf(shape, TopAbs_SHELL);
  m.faces = countOf(shape, TopAbs_FACE);
  m.edges = countOf(shape, TopAbs_EDGE);
  m.vertices = countOf(shape, TopAbs_VERTEX);
  m.valid = BRepCheck_Analyzer(shape).IsValid();
  return m;
}

}  // namespace tvk::test
