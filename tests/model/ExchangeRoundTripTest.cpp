// Parts built by features go out to every format that reads back and come
// back with their bodies and volumes: exactly for the B-rep formats, within
// the meshing deviation for the mesh formats (the volume the triangles
// enclose). The kernel's own sample parts, where installed, do the same.
#include <gtest/gtest.h>

#include <gp_Trsf.hxx>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include "io/Export.h"
#include "io/Import.h"
#include "model/Document.h"
#include "model/MassProperties.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PickFixtures.h"

using namespace tvk::model;
using tvk::io::ExportBody;
using tvk::test::Model;
using tvk::test::wholeSketch;

namespace {

double volumeOf(const tvk::io::ImportResult& result) {
  double volume = 0;
  for (const tvk::io::ImportedBody& body : result.bodies)
    volume += result.mesh ? meshEnclosedVolume(body.shape) : tvk::test::measure(body.shape).volume;
  return volume;
}

ExportBody bodyOf(const Model& m, const char* name) {
  EXPECT_EQ(m.state().bodies.size(), 1u) << name;
  if (m.state().bodies.empty()) return {};
  return {QString::fromUtf8(name), m.state().bodies.begin()->second.shape};
}

// The default box (50 × 30 × 20 from z 0) with its top edges rounded and two
// holes drilled through.
ExportBody filletedPlateWithHoles() {
  Model m;
  const int box = m.add("box")->id * 100;
  m.build();
  m.add("fillet", {{"radius", "2"}, {"edges", QJsonArray{tvk::test::faceAt(m, box, {0, 0, 20})}}});
  Feature* points = m.sketch();
  points->sketch->addPoint({-12, 0});
  points->sketch->addPoint({12, 0});
  m.add("hole", {{"points", QJsonObject{{"id", points->id}}}, {"flip", true}, {"extent", "all"}});
  m.build();
  return bodyOf(m, "Platte");
}

ExportBody revolvedShaft() {
  Model m;
  Feature* sketch = m.rectangle({0, 0}, {8, 60}, datumRef(OriginXZ));
  m.add("revolve", {{"profile", wholeSketch(sketch)}, {"axis", datumRef(OriginAxisZ)}});
  m.build();
  return bodyOf(m, "Welle");
}

// A 100 × 50 plate of 2 mm with a flange bent up off its front edge.
ExportBody sheetMetalPart() {
  Model m;
  Feature* sketch = m.rectangle({0, 0}, {100, 50});
  m.add("sheet_base", {{"profile", wholeSketch(sketch)}});
  m.build();
  const int plate = m.state().bodies.begin()->first;
  m.add("sheet_flange", {{"edges", QJsonArray{tvk::test::edgeAt(m, plate, {50, 0, 2})}}});
  m.build();
  return bodyOf(m, "Blech");
}

struct Part {
  const char* name;
  QList<ExportBody> bodies;
};

QList<Part> parts() {
  const ExportBody plate = filletedPlateWithHoles();
  ExportBody shaft = revolvedShaft();
  // The assembly places one shaft twice beside the plate.
  gp_Trsf left, right;
  left.SetTranslation(gp_Vec(-100, 0, 0));
  right.SetTranslation(gp_Vec(100, 0, 0));
  ExportBody first = shaft, second = shaft;
  first.shape = shaft.shape.Moved(TopLoc_Location(left));
  second.shape = shaft.shape.Moved(TopLoc_Location(right));
  second.name = QStringLiteral("Welle 2");
  return {{"plate", {plate}},
          {"shaft", {shaft}},
          {"sheet", {sheetMetalPart()}},
          {"assembly", {plate, first, second}}};
}

struct Format {
  const char* suffix;
  bool mesh;
  bool oneBody;  // the format holds no bodies, only one shape
};

const Format kFormats[] = {{"step", false, false}, {"iges", false, false}, {"brep", false, true},
                           {"stl", true, true},    {"obj", true, false},   {"gltf", true, false},
                           {"glb", true, false}};

// Reads the file back and compares it with what was written.
void expectRoundTrip(const QString& path, const Format& format, qsizetype bodies, double volume) {
  const tvk::io::ImportResult back = tvk::io::importShapes(path);
  ASSERT_TRUE(back.ok) << back.error.toStdString();
  EXPECT_EQ(back.bodies.size(), format.oneBody ? 1 : bodies);
  // The default mesh quality (0.02 mm) keeps the triangles well within 1 %.
  EXPECT_NEAR(volumeOf(back), volume, (format.mesh ? 1e-2 : 1e-6) * volume);
}

TEST(ExchangeRoundTrip, FeaturePartsThroughEveryReadableFormat) {
  tvk::test::TempDir dir;
  for (const Part& part : parts()) {
    double volume = 0;
    for (const ExportBody& body : part.bodies) {
      ASSERT_FALSE(body.shape.IsNull()) << part.name;
      volume += tvk::test::measure(body.shape).volume;
    }
    ASSERT_GT(volume, 0) << part.name;
    for (const Format& format : kFormats) {
      SCOPED_TRACE(std::string(part.name) + "." + format.suffix);
      const QString path =
          dir.file(QStringLiteral("%1.%2").arg(QLatin1String(part.name), QLatin1String(format.suffix)));
      QString error;
      ASSERT_TRUE(tvk::io::exportShapes(path, part.bodies, {}, &error)) << error.toStdString();
      expectRoundTrip(path, format, part.bodies.size(), volume);
    }
  }
}

// The sample parts of the kernel's package (occt-misc): each is read, written
// to the exact formats and read back with its bodies and volume.
TEST(ExchangeRoundTrip, KernelSamplesConvertAndComeBack) {
  const QDir samples(QStringLiteral("/usr/share/opencascade/data"));
  const QStringList files = {QStringLiteral("iges/bearing.iges"), QStringLiteral("iges/hammer.iges"),
                             QStringLiteral("step/screw.step"),   QStringLiteral("step/linkrods.step"),
                             QStringLiteral("occ/bottle.brep"),   QStringLiteral("occ/CrankArm.brep")};
  if (!samples.exists(files.first())) GTEST_SKIP() << "occt-misc fehlt";
  tvk::test::TempDir dir;
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    const tvk::io::ImportResult read = tvk::io::importShapes(samples.filePath(file));
    ASSERT_TRUE(read.ok) << read.error.toStdString();
    QList<ExportBody> bodies;
    for (const tvk::io::ImportedBody& body : read.bodies) bodies.append({body.name, body.shape});
    const double volume = volumeOf(read);
    for (const Format& format : kFormats) {
      if (format.mesh) continue;
      SCOPED_TRACE(format.suffix);
      const QString path =
          dir.file(QFileInfo(file).completeBaseName() + QLatin1Char('.') + QLatin1String(format.suffix));
      QString error;
      ASSERT_TRUE(tvk::io::exportShapes(path, bodies, {}, &error)) << error.toStdString();
      const tvk::io::ImportResult back = tvk::io::importShapes(path);
      ASSERT_TRUE(back.ok) << back.error.toStdString();
      if (!format.oneBody) {
        EXPECT_EQ(back.bodies.size(), read.bodies.size());
      }
      // The samples' free-form faces come back as the formats' B-splines,
      // whose volume integration differs in the fifth digit.
      EXPECT_NEAR(volumeOf(back), volume, 1e-4 * std::max(1.0, std::abs(volume)));
    }
  }
}

}  // namespace
