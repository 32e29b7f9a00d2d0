#include "tests/support/HostileFiles.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepTools.hxx>
#include <BinTools.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Edge.hxx>

#include <QBuffer>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace tvk::test {

QString blobClaimingPoles(quint32 poles) {
  constexpr int kPoles = 37;
  constexpr int kKnots = kPoles - 2;
  TColgp_Array1OfPnt points(1, kPoles);
  for (int i = 1; i <= kPoles; ++i) points(i) = gp_Pnt(i, (i * i) % 7, 0);
  TColStd_Array1OfReal knots(1, kKnots);
  TColStd_Array1OfInteger mults(1, kKnots);
  for (int i = 1; i <= kKnots; ++i) {
    knots(i) = i;
    mults(i) = (i == 1 || i == kKnots) ? 4 : 1;
  }
  const TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(new Geom_BSplineCurve(points, knots, mults, 3)).Edge();
  std::ostringstream stream(std::ios::out | std::ios::binary);
  BinTools::Write(edge, stream, Standard_False, Standard_False, BinTools_FormatVersion_VERSION_4);
  QByteArray bytes = QByteArray::fromStdString(stream.str());
  // The curve's counts follow each other as little-endian integers.
  QByteArray counts(8, '\0');
  qToLittleEndian<qint32>(kPoles, counts.data());
  qToLittleEndian<qint32>(kKnots, counts.data() + 4);
  const qsizetype at = bytes.indexOf(counts);
  if (at < 0) return {};
  qToLittleEndian<quint32>(poles, bytes.data() + at);
  return QString::fromLatin1(qCompress(bytes, 6).toBase64());
}

QByteArray stlClaimingFacets(quint32 facets) {
  QByteArray bytes(80, '\0');
  QByteArray count(4, '\0');
  qToLittleEndian<quint32>(facets, count.data());
  return bytes + count + QByteArray(4012, '\x01');
}

QByteArray cyclicStep() {
  return QByteArrayLiteral(
      "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION((''),'2;1');\n"
      "FILE_NAME('zyklisch','2024-01-01T00:00:00',(''),(''),'','','');\n"
      "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
      "#1=APPLICATION_CONTEXT('automotive design');\n"
      "#2=APPLICATION_PROTOCOL_DEFINITION('international standard','automotive_design',2000,#1);\n"
      "#3=PRODUCT_CONTEXT('',#1,'mechanical');\n#4=PRODUCT('p','p','',(#3));\n"
      "#5=PRODUCT_DEFINITION_FORMATION('','',#4);\n"
      "#6=PRODUCT_DEFINITION_CONTEXT('part definition',#1,'design');\n"
      "#7=PRODUCT_DEFINITION('design','',#5,#6);\n#8=PRODUCT_DEFINITION_SHAPE('','',#7);\n"
      "#9=SHAPE_DEFINITION_REPRESENTATION(#8,#10);\n#10=SHAPE_REPRESENTATION('',(#11,#20),#30);\n"
      "#11=AXIS2_PLACEMENT_3D('',#12,#13,#14);\n#12=CARTESIAN_POINT('',(0.,0.,0.));\n"
      "#13=DIRECTION('',(0.,0.,1.));\n#14=DIRECTION('',(1.,0.,0.));\n"
      "#20=MAPPED_ITEM('',#21,#11);\n#21=REPRESENTATION_MAP(#11,#22);\n"
      "#22=SHAPE_REPRESENTATION('',(#11,#20),#30);\n"
      "#30=(GEOMETRIC_REPRESENTATION_CONTEXT(3) GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT((#34)) "
      "GLOBAL_UNIT_ASSIGNED_CONTEXT((#31,#32,#33)) REPRESENTATION_CONTEXT('',''));\n"
      "#31=(LENGTH_UNIT() NAMED_UNIT(*) SI_UNIT(.MILLI.,.METRE.));\n"
      "#32=(NAMED_UNIT(*) PLANE_ANGLE_UNIT() SI_UNIT($,.RADIAN.));\n"
      "#33=(NAMED_UNIT(*) SI_UNIT($,.STERADIAN.) SOLID_ANGLE_UNIT());\n"
      "#34=UNCERTAINTY_MEASURE_WITH_UNIT(LENGTH_MEASURE(1.E-07),#31,'distance_accuracy_value','');\n"
      "ENDSEC;\nEND-ISO-10303-21;\n");
}

TopoDS_Face wavyFace(int kPoles, double height) {
  constexpr double kSide = 1000.0;
  TColgp_Array2OfPnt poles(1, kPoles, 1, kPoles);
  for (int i = 1; i <= kPoles; ++i) {
    for (int j = 1; j <= kPoles; ++j) {
      const double x = kSide * (i - 1) / (kPoles - 1);
      const double y = kSide * (j - 1) / (kPoles - 1);
      poles(i, j) = gp_Pnt(x, y, ((i + j) % 2 == 0) ? height : -height);
    }
  }
  TColStd_Array1OfReal knots(1, kPoles - 2);
  TColStd_Array1OfInteger mults(1, kPoles - 2);
  for (int i = 1; i <= kPoles - 2; ++i) {
    knots(i) = i;
    mults(i) = (i == 1 || i == kPoles - 2) ? 4 : 1;
  }
  const Handle(Geom_BSplineSurface) surface =
      new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
  return BRepBuilderAPI_MakeFace(surface, 1e-7).Face();
}

QByteArray wavyFaceBrep() {
  std::ostringstream stream;
  BRepTools::Write(wavyFace(), stream);
  return QByteArray::fromStdString(stream.str());
}

QByteArray gltfWithNodes(const std::vector<std::vector<int>>& children, bool binary) {
  QByteArray buffer;
  QDataStream out(&buffer, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.setFloatingPointPrecision(QDataStream::SinglePrecision);
  for (const float value : {0.f, 0.f, 0.f, 0.01f, 0.f, 0.f, 0.f, 0.01f, 0.f}) out << value;
  QJsonArray nodes;
  for (std::size_t i = 0; i < children.size(); ++i) {
    QJsonObject node;
    if (i == 0) node.insert("mesh", 0);
    if (!children[i].empty()) {
      QJsonArray list;
      for (const int child : children[i]) list.append(child);
      node.insert("children", list);
    }
    nodes.append(node);
  }
  const QJsonObject position{
      {"bufferView", 0}, {"componentType", 5126},      {"count", 3},
      {"type", "VEC3"},  {"min", QJsonArray{0, 0, 0}}, {"max", QJsonArray{0.01, 0.01, 0}}};
  const QJsonObject gltf{
      {"asset", QJsonObject{{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
      {"nodes", nodes},
      {"meshes", QJsonArray{QJsonObject{
                     {"primitives", QJsonArray{QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}}}}}}}},
      {"accessors", QJsonArray{position}},
      {"bufferViews", QJsonArray{QJsonObject{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 36}}}},
      {"buffers", QJsonArray{QJsonObject{{"byteLength", 36},
                                         {"uri", QString::fromLatin1("data:application/octet-stream;base64," +
                                                                     buffer.toBase64())}}}},
  };
  const QByteArray json = QJsonDocument(gltf).toJson(QJsonDocument::Compact);
  return binary ? glbOf(json) : json;
}

QByteArray glbOf(QByteArray json) {
  while (json.size() % 4 != 0) json.append(' ');
  QByteArray glb(20, '\0');
  std::memcpy(glb.data(), "glTF", 4);
  qToLittleEndian<quint32>(2, glb.data() + 4);
  qToLittleEndian<quint32>(quint32(20 + json.size()), glb.data() + 8);
  qToLittleEndian<quint32>(quint32(json.size()), glb.data() + 12);
  std::memcpy(glb.data() + 16, "JSON", 4);
  return glb + json;
}

QByteArray gltfChain(int nodes, bool binary) {
  std::vector<std::vector<int>> children(std::size_t(std::max(nodes, 1)));
  for (int i = 0; i + 1 < nodes; ++i) children[std::size_t(i)] = {i + 1};
  return gltfWithNodes(children, binary);
}

}  // namespace tvk::test
