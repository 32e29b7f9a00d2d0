// The flat patterns as DXF, read back by the program's own reader into a
// sketch: the contours close into regions of the flat bodies' area, the bend
// lines come back as construction lines, the patterns stand side by side;
// and the bodies and files it must refuse.
#include "app/manufacturing/FlatPatternDxf.h"
#include "io/DxfDrawing.h"
#include "sketch/ProfileRegions.h"
#include "tests/app/NestingFixtures.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Ax3.hxx>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QPainter>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

// A 160 × 100 × 2 sheet with a ⌀12 hole, a 30 × 10 slot with round ends and
// flanges on both long edges; beside it a plain 120 × 80 sheet; both unfolded.
void buildTwoPatterns(app::DocumentController& controller) {
  controller.newDocument();
  model::Document& doc = controller.document();
  model::Feature* s1 = doc.addSketch(model::datumRef(model::OriginXY), -1);
  sketch::Sketch& s = *s1->sketch;
  app::addRectangle(s, {-80, -50}, {80, 50});
  s.addCircle(sketch::Vec2{-40, 0}, 6);
  const std::int32_t a = s.addPoint({20, 5}), b = s.addPoint({40, 5}), c = s.addPoint({40, -5}),
                     d = s.addPoint({20, -5});
  s.addLine(a, b);
  s.addLine(c, d);
  s.addArc(s.addPoint({40, 0}), c, b);
  s.addArc(s.addPoint({20, 0}), a, d);
  doc.addFeature(QStringLiteral("sheet_base"),
                 {{"profile", app::sketchProfileRef(s1->id)}, {"thickness", "2"}, {"bendRadius", "2"}}, -1);
  controller.rebuild();
  const int base = doc.finalState.bodies.begin()->first;
  QJsonArray edges;
  TopTools_IndexedMapOfShape distinct;  // an explorer meets a shared edge once per face
  TopExp::MapShapes(doc.finalState.bodies.at(base).shape, TopAbs_EDGE, distinct);
  for (int i = 1; i <= distinct.Extent(); ++i) {
    const TopoDS_Edge& edge = TopoDS::Edge(distinct(i));
    const gp_Pnt p = BRep_Tool::Pnt(TopExp::FirstVertex(edge)), q = BRep_Tool::Pnt(TopExp::LastVertex(edge));
    if (std::abs(p.Z() - 2) < 1e-9 && std::abs(q.Z() - 2) < 1e-9 && std::abs(p.Y() - q.Y()) < 1e-9 &&
        std::abs(std::abs(p.Y()) - 50) < 1e-9 && std::abs(p.X() - q.X()) > 100)
      edges.append(model::Document::edgeRef(base, edge));
  }
  ASSERT_EQ(edges.size(), 2);
  doc.addFeature(QStringLiteral("sheet_flange"), {{"edges", edges}, {"length", "25"}, {"angle", "90 deg"}},
                 -1);
  model::Feature* s2 = doc.addSketch(model::datumRef(model::OriginXY), -1);
  app::addRectangle(*s2->sketch, {300, -40}, {420, 40});
  doc.addFeature(QStringLiteral("sheet_base"),
                 {{"profile", app::sketchProfileRef(s2->id)}, {"thickness", "2"}}, -1);
  doc.addFeature(QStringLiteral("sheet_flat"), {}, -1);
  controller.commit(QStringLiteral("Bleche"));
}

std::vector<const model::Body*> flatBodies(const model::Document& doc) {
  std::vector<const model::Body*> out;
  for (const auto& [id, body] : doc.finalState.bodies)
    if (body.info.value(QStringLiteral("kind")).toString() == QLatin1String("flat")) out.push_back(&body);
  return out;
}

// The pattern's u range in its own plane coordinates, from its vertices.
std::pair<double, double> ownURange(const model::Body& body) {
  const QJsonArray p = body.info.value(QStringLiteral("plane")).toArray();
  const gp_Pnt o(p[0].toDouble(), p[1].toDouble(), p[2].toDouble());
  const gp_Vec x(p[6].toDouble(), p[7].toDouble(), p[8].toDouble());
  const double shift = body.info.value(QStringLiteral("shift")).toDouble();
  TopTools_IndexedMapOfShape vertices;
  TopExp::MapShapes(body.shape, TopAbs_VERTEX, vertices);
  double lo = 1e300, hi = -1e300;
  for (int i = 1; i <= vertices.Extent(); ++i) {
    const double u = gp_Vec(o, BRep_Tool::Pnt(TopoDS::Vertex(vertices(i)))).Dot(x.Normalized()) - shift;
    lo = std::min(lo, u);
    hi = std::max(hi, u);
  }
  return {lo, hi};
}

double diagonalPlus20(const model::Body& body) {
  Bnd_Box box;
  BRepBndLib::Add(body.shape, box, true);
  return std::sqrt(box.SquareExtent()) + 20;
}

int count(const QByteArray& dxf, const char* entity, const char* layer) {
  const QByteArray pattern = QByteArray("\n0\n") + entity + "\n8\n" + layer + "\n";
  return int(dxf.count(pattern));
}

TEST(FlatPatternDxf, ReadBackIntoASketch) {
  app::DocumentController controller;
  buildTwoPatterns(controller);
  const std::vector<const model::Body*> flats = flatBodies(controller.document());
  ASSERT_EQ(flats.size(), 2u);
  TempDir dir;
  const QString path = dir.file(QStringLiteral("abwicklung.dxf"));
  ASSERT_EQ(app::exportFlatPatternDxf(controller, path), QString());
  const QByteArray bytes = readAll(path);
  // Pattern 1: four sides and the slot's two straight sides, the hole as a
  // circle, the slot's round ends as polylines, two bend lines per flange.
  EXPECT_EQ(count(bytes, "LINE", "SICHTBAR"), 4 + 2 + 4);
  EXPECT_EQ(count(bytes, "CIRCLE", "SICHTBAR"), 1);
  EXPECT_EQ(count(bytes, "POLYLINE", "SICHTBAR"), 2);
  EXPECT_EQ(count(bytes, "LINE", "MITTELLINIEN"), 4);

  io::DxfDrawing drawing;
  QString error;
  ASSERT_TRUE(io::readDxf(bytes, &drawing, &error)) << error.toStdString();
  int construction = 0;
  for (const io::DxfLine& line : drawing.lines) construction += line.construction ? 1 : 0;
  EXPECT_EQ(construction, flats[0]->info.value(QStringLiteral("bendLines")).toArray().size() +
                              flats[1]->info.value(QStringLiteral("bendLines")).toArray().size());
  EXPECT_EQ(construction, 4);

  sketch::Sketch sketch;
  drawing.addToSketch(sketch, 0, 0);
  const std::vector<sketch::ProfileRegion> regions = sketch::profileRegions(sketch, gp_Ax3());
  const auto [lo1, hi1] = ownURange(*flats[0]);
  const auto [lo2own, hi2own] = ownURange(*flats[1]);
  const double e1 = diagonalPlus20(*flats[0]);
  const double lo2 = lo2own + e1, hi2 = hi2own + e1;
  EXPECT_GT(lo2, hi1);  // entirely to the right of the first
  double area[2] = {0, 0};
  for (const sketch::ProfileRegion& region : regions) {
    if (!region.filled) continue;
    const double u = region.point.x;
    ASSERT_TRUE((u > lo1 && u < hi1) || (u > lo2 && u < hi2)) << u;
    area[u > hi1 ? 1 : 0] += region.area;
  }
  for (int i = 0; i < 2; ++i) {
    const double kernel = largestPlanarFaceArea(flats[std::size_t(i)]->shape);
    EXPECT_NEAR(area[i], kernel, kernel * 2e-3) << "pattern " << i;
  }
  // Every contour point lies in its pattern's range: the second one moved by
  // exactly the first's diagonal plus 20.
  double minSecond = 1e300;
  for (const io::DxfLine& line : drawing.lines)
    if (!line.construction && line.x1 > hi1 + 1) minSecond = std::min({minSecond, line.x1, line.x2});
  EXPECT_NEAR(minSecond, lo2, 1e-5);

  // The drawing as read back, contours solid and construction dashed.
  const double x0 = lo1 - 10, y0 = -120, scale = 1.6;
  QImage picture(int((hi2 - x0 + 10) * scale), int(240 * scale), QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto at = [&](double x, double y) { return QPointF((x - x0) * scale, (y0 + 240 - y) * scale); };
  for (const io::DxfLine& line : drawing.lines) {
    QPen pen(line.construction ? QColor(200, 40, 40) : Qt::black, 1.5);
    if (line.construction) pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawLine(at(line.x1, line.y1), at(line.x2, line.y2));
  }
  painter.setPen(QPen(Qt::black, 1.5));
  for (const io::DxfCircle& circle : drawing.circles)
    painter.drawEllipse(at(circle.cx, circle.cy), circle.r * scale, circle.r * scale);
  painter.end();
  EXPECT_TRUE(picture.save(screenshotPath(QStringLiteral("flat-pattern-dxf.png"))));
}

TEST(FlatPatternDxf, RefusedBodiesAndFiles) {
  app::DocumentController controller;
  buildTwoPatterns(controller);
  model::Document& doc = controller.document();
  const std::vector<const model::Body*> flats = flatBodies(doc);
  ASSERT_EQ(flats.size(), 2u);
  const int first = flats[0]->id;
  const QJsonObject info = flats[0]->info;
  const double lo2 = ownURange(*flats[1]).first;
  TempDir dir;

  const auto withPlane = [&](const QJsonArray& plane) {
    QJsonObject changed = info;
    changed.insert(QStringLiteral("plane"), plane);
    return changed;
  };
  QJsonArray ten = info.value(QStringLiteral("plane")).toArray();
  ten.append(0);
  QJsonArray lifted = info.value(QStringLiteral("plane")).toArray();  // moved along its normal
  for (int k = 0; k < 3; ++k) lifted[k] = lifted[k].toDouble() + 7 * lifted[3 + k].toDouble();
  struct Case {
    const char* name;
    QJsonObject info;
    bool firstMoves;  // the second pattern starts after the first
  };
  const Case cases[] = {
      {"ten numbers", withPlane(ten), false},
      {"eight numbers", withPlane(QJsonArray{0, 0, 0, 0, 0, 1, 1, 0}), false},
      {"zero normal", withPlane(QJsonArray{0, 0, 0, 0, 0, 0, 1, 0, 0}), false},
      {"zero x direction", withPlane(QJsonArray{0, 0, 0, 0, 0, 1, 0, 0, 0}), false},
      {"x along the normal", withPlane(QJsonArray{0, 0, 0, 0, 0, 1, 0, 0, -3}), false},
      {"no face in the plane: bend lines only", withPlane(lifted), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.finalState.bodies.at(first).info = c.info;
    const QString path = dir.file(QString::fromUtf8(c.name) + QStringLiteral(".dxf"));
    ASSERT_EQ(app::exportFlatPatternDxf(controller, path), QString());
    const QByteArray bytes = readAll(path);
    EXPECT_EQ(count(bytes, "LINE", "MITTELLINIEN"), c.firstMoves ? 4 : 0);
    EXPECT_EQ(count(bytes, "CIRCLE", "SICHTBAR"), 0);
    EXPECT_EQ(count(bytes, "LINE", "SICHTBAR"), 4);  // the second pattern's sides
    io::DxfDrawing drawing;
    ASSERT_TRUE(io::readDxf(bytes, &drawing, nullptr));
    double minX = 1e300;
    for (const io::DxfLine& line : drawing.lines)
      if (!line.construction) minX = std::min({minX, line.x1, line.x2});
    EXPECT_NEAR(minX, lo2 + (c.firstMoves ? diagonalPlus20(*flats[0]) : 0), 1e-5);
  }
  doc.finalState.bodies.at(first).info = info;

  // Nothing to write: the message and no file.
  app::DocumentController empty;
  buildSheetPart(empty, 100, 60, {}, 0, true, false);
  const QString none = dir.file(QStringLiteral("keine.dxf"));
  EXPECT_EQ(app::exportFlatPatternDxf(empty, none),
            QStringLiteral("Keine Abwicklung vorhanden – zuerst „Abwicklung“ ausführen"));
  EXPECT_FALSE(QFile::exists(none));

  // A file that cannot be written: the message, no file, an earlier one kept.
  const QString nowhere = dir.file(QStringLiteral("fehlt/abwicklung.dxf"));
  EXPECT_EQ(app::exportFlatPatternDxf(controller, nowhere),
            QStringLiteral("Datei konnte nicht geschrieben werden"));
  EXPECT_FALSE(QFile::exists(nowhere));
  const QString earlier = dir.write(QStringLiteral("alt.dxf"), "alt");
  QString message;
  withFullDisk([&] {
    message = app::exportFlatPatternDxf(controller, earlier);
    return true;
  });
  EXPECT_EQ(message, QStringLiteral("Datei konnte nicht geschrieben werden"));
  EXPECT_EQ(readAll(earlier), QByteArray("alt"));
}

}  // namespace
}  // namespace tvk::test
