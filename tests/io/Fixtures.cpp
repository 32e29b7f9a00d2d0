#include "tests/io/Fixtures.h"

#include "io/Xcaf.h"

#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Poly_Triangulation.hxx>
#include <Quantity_Color.hxx>
#include <STEPCAFControl_Writer.hxx>
#include <STEPControl_Controller.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <XCAFDoc_ColorTool.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <gp_Trsf.hxx>

#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tvk::test {

QByteArray gltfSquare(double tx, double ty, double tz, double scale) {
  QByteArray buffer;
  QDataStream out(&buffer, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.setFloatingPointPrecision(QDataStream::SinglePrecision);
  const float h = 0.01f;
  const float corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
  for (const auto& c : corners) out << c[0] << c[1] << 0.0f;
  for (quint16 index : {0, 1, 2, 0, 2, 3}) out << index;

  const QJsonObject position{{"bufferView", 0}, {"componentType", 5126},        {"count", 4},
                             {"type", "VEC3"},  {"min", QJsonArray{-h, -h, 0}}, {"max", QJsonArray{h, h, 0}}};
  const QJsonObject indices{{"bufferView", 1}, {"componentType", 5123}, {"count", 6}, {"type", "SCALAR"}};
  QJsonObject node{{"mesh", 0}, {"name", "Knoten"}, {"translation", QJsonArray{tx, ty, tz}}};
  if (scale != 1.0) node.insert("scale", QJsonArray{scale, scale, scale});
  const QJsonObject gltf{
      {"asset", QJsonObject{{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", QJsonArray{QJsonObject{{"nodes", QJsonArray{0}}}}},
      {"nodes", QJsonArray{node}},
      {"meshes", QJsonArray{QJsonObject{
                     {"name", "Quadrat"},
                     {"primitives", QJsonArray{QJsonObject{{"attributes", QJsonObject{{"POSITION", 0}}},
                                                           {"indices", 1}}}}}}},
      {"accessors", QJsonArray{position, indices}},
      {"bufferViews", QJsonArray{QJsonObject{{"buffer", 0}, {"byteOffset", 0}, {"byteLength", 48}},
                                 QJsonObject{{"buffer", 0}, {"byteOffset", 48}, {"byteLength", 12}}}},
      {"buffers", QJsonArray{QJsonObject{{"byteLength", buffer.size()},
                                         {"uri", QString::fromLatin1("data:application/octet-stream;base64," +
                                                                     buffer.toBase64())}}}},
  };
  return QJsonDocument(gltf).toJson();
}

bool writeStepAssembly(const QString& path, const char* partInstanceName) {
  const io::XcafScope scope;
  const Handle(TDocStd_Document)& document = scope.document();
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(document->Main());
  const Handle(XCAFDoc_ColorTool) colors = XCAFDoc_DocumentTool::ColorTool(document->Main());

  const TDF_Label part = shapes->AddShape(BRepPrimAPI_MakeBox(10, 20, 30).Shape(), Standard_False);
  TDataStd_Name::Set(part, "Teil");
  colors->SetColor(part, Quantity_Color(0.2, 0.4, 0.6, Quantity_TOC_sRGB), XCAFDoc_ColorSurf);

  const TDF_Label a = shapes->NewShape();
  TDataStd_Name::Set(a, "A");
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(100, 0, 0));
  // The document names new labels itself; these instances stay unnamed.
  const TDF_Label instance = shapes->AddComponent(a, part, TopLoc_Location(shift));
  instance.ForgetAttribute(TDataStd_Name::GetID());
  if (partInstanceName) TDataStd_Name::Set(instance, partInstanceName);

  const TDF_Label b = shapes->NewShape();
  TDataStd_Name::Set(b, "B");
  shapes->AddComponent(b, a, TopLoc_Location()).ForgetAttribute(TDataStd_Name::GetID());
  shapes->UpdateAssemblies();

  STEPControl_Controller::Init();
  STEPCAFControl_Writer writer;
  writer.SetColorMode(Standard_True);
  writer.SetNameMode(Standard_True);
  if (!writer.Transfer(document, STEPControl_AsIs)) return false;
  return writer.Write(QFile::encodeName(path).constData()) == IFSelect_RetDone;
}

QByteArray igesWithoutEntities() {
  // Fixed 80-column records: data in columns 1-72, the section letter, then
  // the sequence number in the section.
  const auto record = [](const QByteArray& data, char section, int number) -> QByteArray {
    return data.leftJustified(72, ' ') + section + QByteArray::number(number).rightJustified(7, ' ') + '\n';
  };
  QByteArray text = record("Leere Datei", 'S', 1);
  text += record("1H,,1H;,4HTest,8Hleer.igs,4HTest,4HTest,32,38,6,308,15,4HTest,1.,2,2HMM,1,", 'G', 1);
  text += record("1.,15H20240101.120000,1.E-06,1000.,4HTest,4HTest,11,0,15H20240101.120000;", 'G', 2);
  text += record("S      1G      2D      0P      0", 'T', 1);
  return text;
}

QByteArray igesLines(int count, const QByteArray& endX) {
  QByteArray text;
  // Data columns, then the section letter and the zero-padded sequence number.
  const auto record = [&text](QByteArray data, int columns, char section, int number) {
    text.append(data.leftJustified(columns, ' '));
    text.append(section);
    text.append(QByteArray::number(number).rightJustified(7, '0'));
    text.append('\n');
  };
  const auto field = [](int value) { return QByteArray::number(value).rightJustified(8, ' '); };
  record("Linien", 72, 'S', 1);
  record("1H,,1H;,4HTest,9Hlinie.igs,4HTest,4HTest,32,38,6,308,15,4HTest,1.,2,2HMM,1,", 72, 'G', 1);
  record("1.,15H20240101.120000,1.E-06,1000.,4HTest,4HTest,11,0,15H20240101.120000;", 72, 'G', 2);
  for (int i = 0; i < count; ++i) {
    QByteArray first = field(110);
    first.append(field(i + 1));
    for (int k = 0; k < 6; ++k) first.append(field(0));
    first.append("00010000");
    record(first, 72, 'D', 2 * i + 1);
    QByteArray second = field(110);
    for (const int value : {0, 0, 1, 0}) second.append(field(value));
    second.append(QByteArray(24, ' '));
    second.append(field(0));
    record(second, 72, 'D', 2 * i + 2);
  }
  for (int i = 0; i < count; ++i) {
    QByteArray data = "110,0.,";
    data.append(QByteArray::number(i)).append(".,0.,").append(endX).append(',');
    data.append(QByteArray::number(i)).append(".,0.;");
    data = data.leftJustified(65, ' ');
    data.append(QByteArray::number(2 * i + 1).rightJustified(7, ' '));
    record(data, 72, 'P', i + 1);
  }
  QByteArray counts = "S0000001G0000002D";
  counts.append(QByteArray::number(2 * count).rightJustified(7, '0')).append('P');
  counts.append(QByteArray::number(count).rightJustified(7, '0'));
  record(counts, 72, 'T', 1);
  return text;
}

MeshBounds meshBounds(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box);
  MeshBounds bounds;
  if (!box.IsVoid()) {
    bounds.min = box.CornerMin();
    bounds.max = box.CornerMax();
  }
  return bounds;
}

qint64 meshTriangles(const TopoDS_Shape& shape) {
  qint64 count = 0;
  for (TopExp_Explorer it(shape, TopAbs_FACE); it.More(); it.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(it.Current()), location);
    if (!mesh.IsNull()) count += mesh->NbTriangles();
  }
  return count;
}

QByteArray objCube(double edge) {
  QByteArray text = "o Wuerfel\n";
  for (int i = 0; i < 8; ++i) {
    text += QByteArray("v ") + QByteArray::number(i & 1 ? edge : 0) + ' ' +
            QByteArray::number(i & 2 ? edge : 0) + ' ' + QByteArray::number(i & 4 ? edge : 0) + '\n';
  }
  // Vertex numbers are 1-based; each side of the cube as two triangles.
  text +=
      "f 1 3 4\nf 1 4 2\nf 5 6 8\nf 5 8 7\nf 1 2 6\nf 1 6 5\n"
      "f 3 7 8\nf 3 8 4\nf 1 5 7\nf 1 7 3\nf 2 4 8\nf 2 8 6\n";
  return text;
}

}  // namespace tvk::test
