// Files that declare or nest far more than their bytes hold fail fast with a
// German message, and the memory they cost stays bounded.
#include "tests/io/Fixtures.h"
#include "tests/io/GltfFixture.h"
#include "tests/support/HangGuard.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/TestSupport.h"

#include "io/Export.h"
#include "io/Import.h"
#include "io/KernelStream.h"
#include "io/MemoryBudget.h"
#include "io/NumberRange.h"
#include "io/ReferenceDepth.h"
#include "io/ShapeBlob.h"
#include "tests/TestPaths.h"

#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepOffsetAPI_MakeOffsetShape.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Poly_Triangulation.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Ax1.hxx>
#include <gp_Ax2.hxx>
#include <gp_Vec.hxx>

#include <functional>
#include <sstream>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

namespace {

using tvk::test::TempDir;

long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// 60 million poles ask for 1.4 GB, which the machine would grant and fill.
constexpr quint32 kClaimedPoles = 60'000'000;

TEST(HostileInput, BlobClaimingHugeArraysFailsWithinBudget) {
  const QString blob = tvk::test::blobClaimingPoles(kClaimedPoles);
  ASSERT_FALSE(blob.isEmpty());
  const long before = peakKilobytes();
  QElapsedTimer clock;
  clock.start();
  try {
    (void)tvk::io::shapeFromBlob(blob);
    ADD_FAILURE() << "the blob was read";
  } catch (const Standard_Failure& failure) {
    EXPECT_TRUE(QString::fromUtf8(failure.GetMessageString()).startsWith(QStringLiteral("Die B-rep-Daten")))
        << failure.GetMessageString();
  }
  EXPECT_LT(clock.elapsed(), tvk::test::kHangGuardMs);
  EXPECT_LT(peakKilobytes() - before, 700 * 1024);
  // The sound blob it was made from still reads.
  EXPECT_FALSE(tvk::io::shapeFromBlob(tvk::test::blobClaimingPoles(37)).IsNull());
}

TEST(HostileInput, ImportRefusesWhatTheFileCannotHold) {
  TempDir dir;
  // A box as the kernel writes it, its top beyond what a double holds.
  const QString box = dir.file("quader.step");
  ASSERT_TRUE(tvk::io::exportShapes(box, {{"Quader", BRepPrimAPI_MakeBox(10, 20, 30).Shape()}}, {}, nullptr));
  const QByteArray boxBeyondRange = tvk::test::readAll(box).replace(",30.)", ",1.0E999)");
  ASSERT_TRUE(boxBeyondRange.contains(",1.0E999)"));
  // The same box saved as UTF-16 by an editor: with a byte order mark, and big-endian without.
  const QString boxText = QString::fromLatin1(tvk::test::readAll(box));
  const QByteArray boxUtf16 =
      QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(boxText.utf16()),
                                             boxText.size() * qsizetype(sizeof(char16_t)));
  QByteArray boxUtf16Be;
  for (const QChar c : boxText) boxUtf16Be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
  const QByteArray deepJson = "{\"asset\": {\"version\": \"2.0\"}, \"extras\": " + QByteArray(100'000, '[') +
                              QByteArray(100'000, ']') + "}";
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* error;
  };
  const Case cases[] = {
      {"riesig.stl", tvk::test::stlClaimingFacets(577'000'000),
       "Die STL-Datei ist beschädigt: sie kündigt 577000000 Dreiecke an, hat aber nur Platz für 80"},
      {"kurz.stl", QByteArray(40, '\0'), "Die STL-Datei ist zu kurz für eine binäre STL-Datei"},
      {"zyklisch.step", tvk::test::cyclicStep(),
       "Die STEP-Datei enthält zyklische oder zu tief verschachtelte Verweise (mehr als 1000 Ebenen)"},
      // The kernel's parser checks edge loops by following their edges.
      {"kante.step",
       tvk::test::cyclicStep()
           .replace("#20=MAPPED_ITEM('',#21,#11);", "#20=EDGE_LOOP('',(#21));")
           .replace("#21=REPRESENTATION_MAP(#11,#22);", "#21=ORIENTED_EDGE('',*,*,#21,.T.);")
           .replace("(#11,#20),#30);\n#11", "(#11),#30);\n#11"),
       "Die STEP-Datei enthält zyklische oder zu tief verschachtelte Verweise (mehr als 1000 Ebenen)"},
      // A stray quote before the cycle must not hide it: the kernel's parser
      // recovers from the broken string and follows the references after it.
      {"anfuehrung.step",
       tvk::test::cyclicStep()
           .replace("#4=PRODUCT('p','p','',(#3));", "#4=PRODUCT('p','p','',(#3)');")
           .replace("#20=MAPPED_ITEM('',#21,#11);", "#20=EDGE_LOOP('',(#21));")
           .replace("#21=REPRESENTATION_MAP(#11,#22);", "#21=ORIENTED_EDGE('',*,*,#21,.T.);")
           .replace("(#11,#20),#30);\n#11", "(#11),#30);\n#11"),
       "Die STEP-Datei enthält zyklische oder zu tief verschachtelte Verweise (mehr als 1000 Ebenen)"},
      {"anfuehrung-verweis.step",
       tvk::test::cyclicStep()
           .replace("#4=PRODUCT('p','p','',(#3));", "#4=PRODUCT('p','p','',(#3)');")
           .replace("#22=SHAPE_REPRESENTATION('',(#11,#20),#30);", "#22=SHAPE_REPRESENTATION('',(#11),#30);")
           .replace("#12=CARTESIAN_POINT", "#19=CARTESIAN_POINT"),
       "Die STEP-Datei verweist auf Einträge, die sie nicht enthält; sie ist beschädigt"},
      {"verweis.step",
       tvk::test::cyclicStep()
           .replace("#22=SHAPE_REPRESENTATION('',(#11,#20),#30);", "#22=SHAPE_REPRESENTATION('',(#11),#30);")
           .replace("#12=CARTESIAN_POINT", "#19=CARTESIAN_POINT"),
       "Die STEP-Datei verweist auf Einträge, die sie nicht enthält; sie ist beschädigt"},
      // Infinite numbers send the transfer into endless loops.
      {"unendlich.step", tvk::test::cyclicStep().replace("(0.,0.,0.)", "(0.,-1.2E715,0.)"),
       "Die STEP-Datei enthält Zahlen außerhalb des darstellbaren Bereichs"},
      {"unendlich.igs", tvk::test::igesWithoutEntities().replace("1.E-06,1000.", "1.E-06,1.0D400"),
       "Die IGES-Datei enthält Zahlen außerhalb des darstellbaren Bereichs"},
      {"quader-unendlich.step", boxBeyondRange,
       "Die STEP-Datei enthält Zahlen außerhalb des darstellbaren Bereichs"},
      {"utf16.step", boxUtf16,
       "Die STEP-Datei ist als UTF-16 gespeichert; STEP-Dateien sind ASCII-Text – bitte als ASCII oder UTF-8 "
       "speichern"},
      {"utf16be.step", boxUtf16Be,
       "Die STEP-Datei ist als UTF-16 gespeichert; STEP-Dateien sind ASCII-Text – bitte als ASCII oder UTF-8 "
       "speichern"},
      {"tief.gltf", deepJson,
       "Die glTF-Datei ist beschädigt: ihr JSON ist zu tief verschachtelt (mehr als 1024 Ebenen)"},
      {"doppelt.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"scene\": 0, \"scene\": 1}",
       "Die glTF-Datei ist beschädigt: ein Objekt ihres JSON nennt einen Schlüssel mehrfach"},
      {"abgebrochen.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"scene\": ",
       "Die glTF-Datei ist beschädigt: ihr JSON ist fehlerhaft (Byte 39: ein Objekt ist nicht "
       "abgeschlossen)"},
      // Read past its range check, it sent the kernel's transfer into a loop without end.
      {"exponent-715.igs",
       tvk::test::readAll(
           QStringLiteral(TVK_SOURCE_DIR "/fuzz/regressions/import_iges/zahl-mit-exponent-715.igs")),
       "Die IGES-Datei enthält Zahlen außerhalb des darstellbaren Bereichs"},
  };
  for (const Case& c : cases) {
    const tvk::io::ImportResult result =
        tvk::io::importShapes(dir.write(QString::fromLatin1(c.name), c.bytes));
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.error, QString::fromUtf8(c.error)) << c.name;
  }
}

// Numbers are found where each format's grammar puts them: the directory
// entries' status field before the sequence number ("00010000D0000305") and
// names holding "1.E400" are no numbers; an overflowing parameter still is.
TEST(HostileInput, NumbersAreFoundByTheFormatsGrammar) {
  TempDir dir;
  const QByteArray lines = tvk::test::igesLines(160);
  ASSERT_TRUE(lines.contains("00010000D0000305"));
  QByteArray hollerith = lines;
  hollerith.replace("9Hlinie.igs", "9H1.0D400ab");
  // The kernel's writer doubles a quote inside a name.
  const QByteArray step = tvk::test::cyclicStep()
                              .replace("#4=PRODUCT('p','p'", "#4=PRODUCT('Teil 1.E400','O''Neil 1.5E+999'")
                              .replace("FILE_NAME('zyklisch'", "FILE_NAME('1.E400'")
                              .replace("#20=MAPPED_ITEM('',#21,#11);\n", "")
                              .replace("(#11,#20),#30);\n#11", "(#11),#30);\n#11")
                              .replace("#21=REPRESENTATION_MAP(#11,#22);\n", "")
                              .replace("#22=SHAPE_REPRESENTATION('',(#11,#20),#30);\n", "");
  ASSERT_TRUE(step.contains("'O''Neil 1.5E+999'"));
  ASSERT_FALSE(step.contains("#20"));
  const QByteArray overflowing = QByteArray(step).replace("(0.,0.,0.)", "(0.,1.E400,0.)");
  struct Case {
    const char* name;
    QByteArray bytes;
    bool outOfRange;
  };
  const Case cases[] = {
      {"linien.igs", lines, false},
      {"hollerith.igs", hollerith, false},
      {"parameter.igs", tvk::test::igesLines(3, "1.0D400"), true},
      {"parameter-e.igs", tvk::test::igesLines(3, "-2.5E+309"), true},
      {"namen.step", step, false},
      {"parameter.step", overflowing, true},
      // A stray quote does not hide the numbers after it from the check.
      {"anfuehrung.step", QByteArray(overflowing).replace("'design',''", "'design','''"), true},
  };
  for (const Case& c : cases) {
    const tvk::io::ImportResult result =
        tvk::io::importShapes(dir.write(QString::fromLatin1(c.name), c.bytes));
    const bool refused = result.error.contains(QStringLiteral("außerhalb des darstellbaren Bereichs"));
    EXPECT_EQ(refused, c.outOfRange) << c.name << ": " << result.error.toStdString();
    if (!c.outOfRange && QByteArray(c.name).endsWith(".igs")) {
      EXPECT_TRUE(result.ok) << c.name;
    }
  }
}

// The kernel's glTF reader walks the node tree by recursion: nodes that hold
// themselves, very long chains and children it would look up beyond the list
// are refused before it runs, in both glTF and GLB; a sound tree still reads.
TEST(HostileInput, GltfNodeGraphsAreCheckedBeforeTheKernel) {
  TempDir dir;
  const QString cyclic = QStringLiteral(
      "Die glTF-Datei enthält Knoten, die sich selbst enthalten oder zu tief verschachtelt sind (mehr als "
      "1000 Ebenen)");
  // Thirty nodes each listing the next twice stand for 2^30 placements.
  std::vector<std::vector<int>> doubling(30);
  for (int i = 0; i + 1 < 30; ++i) doubling[std::size_t(i)] = {i + 1, i + 1};
  struct Case {
    const char* name;
    std::vector<std::vector<int>> children;
    int chain;  // a chain of nodes in place of the children, when not 0
    QString error;
  };
  const Case cases[] = {
      {"self child", {{0}}, 0, cyclic},
      {"two-node cycle", {{}, {2}, {1}}, 0, cyclic},
      {"cycle through the mesh's parent", {{1}, {0}}, 0, cyclic},
      {"chain of 20 000", {}, 20'000, cyclic},
      {"chain of 200 000", {}, 200'000, cyclic},
      {"child out of range",
       {{1}, {7}},
       0,
       QStringLiteral("Die glTF-Datei verweist auf Knoten, die sie nicht enthält; sie ist beschädigt")},
      {"negative child",
       {{-1}},
       0,
       QStringLiteral("Die glTF-Datei verweist auf Knoten, die sie nicht enthält; sie ist beschädigt")},
      {"2^30 placements", doubling, 0,
       QStringLiteral("Die glTF-Datei setzt ihre Knoten zu oft ein (mehr als 1000000 Vorkommen)")},
      {"chain of 500", {}, 500, {}},
      {"shared child", {{1, 2}, {3}, {3}, {}}, 0, {}},
  };
  for (const bool binary : {false, true}) {
    for (const Case& c : cases) {
      const QByteArray bytes =
          c.chain ? tvk::test::gltfChain(c.chain, binary) : tvk::test::gltfWithNodes(c.children, binary);
      const QString name = binary ? QStringLiteral("knoten.glb") : QStringLiteral("knoten.gltf");
      const tvk::io::ImportResult result = tvk::io::importShapes(dir.write(name, bytes));
      EXPECT_EQ(result.error, c.error) << c.name << (binary ? " (GLB)" : "");
      EXPECT_EQ(result.ok, c.error.isEmpty()) << c.name << (binary ? " (GLB)" : "");
    }
  }
}

// Embedded data the kernel's decoder would read beyond (letters outside
// Base64, bytes above 0x7F, less data than declared) and node placements that
// turn every coordinate into "nan" are refused with the item's name; the
// sound file reads as the closed 1 m cube.
TEST(HostileInput, GltfEmbeddedDataAndPlacementsAreCheckedBeforeTheKernel) {
  TempDir dir;
  const QString prefix = QStringLiteral("data:application/octet-stream;base64,");
  struct Case {
    const char* name;
    std::function<void(QJsonObject& gltf)> change;
    QString error;
  };
  const auto setBuffer = [&](const std::function<void(QJsonObject & buffer)>& change) {
    return [=](QJsonObject& gltf) {
      QJsonArray buffers = gltf.value("buffers").toArray();
      QJsonObject buffer = buffers.at(0).toObject();
      change(buffer);
      buffers.replace(0, buffer);
      gltf.insert("buffers", buffers);
    };
  };
  const auto setNode = [](QJsonObject placement) {
    return [=](QJsonObject& gltf) {
      QJsonArray nodes = gltf.value("nodes").toArray();
      QJsonObject node = nodes.at(0).toObject();
      for (auto it = placement.begin(); it != placement.end(); ++it) node.insert(it.key(), it.value());
      nodes.replace(0, node);
      gltf.insert("nodes", nodes);
    };
  };
  const auto uriOf = [](const QJsonObject& buffer) { return buffer.value("uri").toString(); };
  const QString notBase64 = QStringLiteral(
      "Die glTF-Datei ist beschädigt: der eingebettete Puffer „0“ ist nicht gültig Base64-kodiert");
  const auto placement = [](const char* fault) {
    return QStringLiteral("Die glTF-Datei ist beschädigt: der Knoten „Wuerfel“ hat eine ungültige Lage (%1)")
        .arg(QString::fromUtf8(fault));
  };
  const Case cases[] = {
      {"sound", {}, {}},
      {"byte 0xFF in the text",
       setBuffer([&](QJsonObject& b) { b.insert("uri", uriOf(b).insert(prefix.size() + 8, QChar(0xFF))); }),
       notBase64},
      {"non-ASCII letter", setBuffer([&](QJsonObject& b) {
         b.insert("uri", uriOf(b).replace(prefix.size() + 4, 1, QChar(0x00E4)));
       }),
       notBase64},
      {"padding inside the text",
       setBuffer([&](QJsonObject& b) { b.insert("uri", uriOf(b).replace(prefix.size() + 4, 1, "=")); }),
       notBase64},
      {"not Base64 at all",
       setBuffer([&](QJsonObject& b) { b.insert("uri", "data:application/octet-stream,%00%01"); }),
       notBase64},
      {"shorter than declared", setBuffer([&](QJsonObject& b) {
         b.insert("uri", uriOf(b).left(prefix.size() + 16));
         b.insert("name", "Daten");
       }),
       QStringLiteral("Die glTF-Datei ist beschädigt: der eingebettete Puffer „Daten“ enthält 12 Bytes statt "
                      "der angegebenen 240")},
      {"image not Base64",
       [](QJsonObject& gltf) {
         gltf.insert("images",
                     QJsonArray{QJsonObject{{"name", "Bild"}, {"uri", "data:image/png;base64,\x89PNG"}}});
       },
       QStringLiteral(
           "Die glTF-Datei ist beschädigt: das eingebettete Bild „Bild“ ist nicht gültig Base64-kodiert")},
      {"zero rotation", setNode({{"rotation", QJsonArray{0, 0, 0, 0}}}), placement("Drehung der Länge 0")},
      {"zero scale", setNode({{"scale", QJsonArray{1, 0, 1}}}), placement("Maßstab 0")},
      {"flat matrix", setNode({{"matrix", QJsonArray{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}}),
       placement("Matrix ohne Volumen")},
      {"short rotation", setNode({{"rotation", QJsonArray{0, 0, 1}}}),
       placement("ungültige Zahlen in Drehung, Maßstab, Verschiebung oder Matrix")},
      {"unnormalised rotation", setNode({{"rotation", QJsonArray{0, 0, 0, 2}}}), {}},
      {"mesh -1", setNode({{"mesh", -1}}),
       QStringLiteral(
           "Die glTF-Datei ist beschädigt: „mesh“ des Knotens „Wuerfel“ ist -1 und nennt kein Netz "
           "der Datei")},
  };
  for (const Case& c : cases) {
    QJsonObject gltf = tvk::test::gltfOf({tvk::test::gltfCube("Wuerfel")});
    if (c.change) c.change(gltf);
    const auto result = tvk::io::importShapes(dir.write("wuerfel.gltf", tvk::test::gltfText(gltf)));
    EXPECT_EQ(result.error, c.error) << c.name;
    if (!c.error.isEmpty()) continue;
    ASSERT_EQ(result.bodies.size(), 1) << c.name;
    const auto bounds = tvk::test::meshBounds(result.bodies[0].shape);
    EXPECT_NEAR(bounds.dx(), 1000, 1e-3) << c.name;
    EXPECT_NEAR(bounds.dz(), 1000, 1e-3) << c.name;
  }
}

// The kernel takes a file for text STL when its first 134 bytes are all
// below 0x7F, whatever they say, and its text parser reads past its line
// buffers on files cut short. Text STL is parsed here; what the kernel reads
// is binary with a header it cannot take for text.
TEST(HostileInput, StlIsReadWithinItsBytes) {
  TempDir dir;
  // One facet whose every byte is printable: 0 and 10 as floats are
  // 00 00 00 00 and 00 00 20 41.
  QByteArray printable(80, 'x');
  printable += QByteArray("\x01\x00\x00\x00", 4);
  const auto floats = [](std::initializer_list<float> values) {
    QByteArray bytes;
    for (const float v : values) bytes.append(reinterpret_cast<const char*>(&v), 4);
    return bytes;
  };
  printable += floats({0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 10, 0}) + QByteArray(2, '\0');
  ASSERT_EQ(printable.size(), 134);
  ASSERT_TRUE(std::all_of(printable.begin(), printable.end(), [](char c) { return uchar(c) <= '~'; }));

  const QByteArray facet =
      "facet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  vertex 10 0 0\n  vertex 0 10 0\n"
      " endloop\nendfacet\n";
  struct Case {
    const char* name;
    QByteArray bytes;
    int triangles;  // read; or 0 with the error
    QString error;
  };
  const Case cases[] = {
      {"binary, all printable", printable, 1, {}},
      {"text", "solid t\n" + facet + "endsolid t\n", 1, {}},
      {"text cut inside the second facet",
       "solid t\n" + facet + "facet normal 0 0 1\n outer loop\n  vertex 1 2",
       1,
       {}},
      {"text cut inside the only facet", "solid t\nfacet normal 0 0 1\n outer loop\n  vertex 0 0 0\n  ver", 0,
       QStringLiteral("STL-Datei enthält keine Dreiecke")},
      {"a quadrilateral facet",
       "solid q\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 10 0 0\nvertex 10 10 0\nvertex 0 10 0\n"
       "endloop\nendfacet\nendsolid q\n",
       2,
       {}},
      {"letters for a number", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 x\n", 0,
       QStringLiteral("Die STL-Datei ist beschädigt: ungültiger Eckpunkt in Zeile 4")},
      {"binary after a text header", "solid t\n" + QByteArray(200, '\xA7') + "\n", 0,
       QStringLiteral("Die STL-Datei ist beschädigt: unerwarteter Inhalt in Zeile 2")},
      {"beyond a float", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 1e39 0 0\n", 0,
       QStringLiteral("Die STL-Datei enthält Zahlen außerhalb des darstellbaren Bereichs")},
      {"a facet with two corners",
       "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nendloop\nendfacet\n", 0,
       QStringLiteral("Die STL-Datei ist beschädigt: Dreieck mit weniger als drei Eckpunkten in Zeile 7")},
  };
  for (const Case& c : cases) {
    const auto result = tvk::io::importShapes(dir.write("teil.stl", c.bytes));
    EXPECT_EQ(result.error.toStdString(), c.error.toStdString()) << c.name;
    if (!c.triangles) continue;
    ASSERT_EQ(result.bodies.size(), 1) << c.name;
    EXPECT_EQ(result.bodies[0].name, "teil") << c.name;
    const auto bounds = tvk::test::meshBounds(result.bodies[0].shape);
    EXPECT_NEAR(bounds.dx(), 10, 1e-6) << c.name;
    EXPECT_NEAR(bounds.dy(), 10, 1e-6) << c.name;
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh =
        BRep_Tool::Triangulation(TopoDS::Face(result.bodies[0].shape), location);
    ASSERT_FALSE(mesh.IsNull()) << c.name;
    EXPECT_EQ(mesh->NbTriangles(), c.triangles) << c.name;
  }
}

// The kernel's reader descends 64 levels below a scene's root nodes and
// drops the meshes below without a word: they are named as skipped, and a
// chain that ends within reach (the root and 64 levels) reads whole.
TEST(HostileInput, GltfMeshesBelowTheKernelsDepthAreNamed) {
  TempDir dir;
  struct Case {
    int levels;  // of the chain, the cube at its last node
    int bodies;
    QString note;
  };
  const Case cases[] = {
      {65, 2, {}},
      {66, 1, QStringLiteral("1 Knoten mit Netz tiefer als 64 Ebenen übersprungen")},
      {80, 1, QStringLiteral("1 Knoten mit Netz tiefer als 64 Ebenen übersprungen")},
  };
  for (const Case& c : cases) {
    QJsonObject gltf = tvk::test::gltfOf({tvk::test::gltfCube("Oben"), tvk::test::gltfCube("Unten")});
    QJsonArray nodes = gltf.value("nodes").toArray();
    const QJsonObject deepest = nodes.at(1).toObject();
    // Node 1 heads a chain of empty nodes whose last holds the second cube.
    nodes.replace(1, QJsonObject{{"name", "Kette"}, {"children", QJsonArray{2}}});
    for (int level = 2; level < c.levels; ++level) {
      QJsonObject link{{"name", QStringLiteral("Glied %1").arg(level)}};
      if (level + 1 < c.levels) link.insert("children", QJsonArray{int(nodes.size()) + 1});
      nodes.append(link);
    }
    QJsonObject last = nodes.last().toObject();
    last.insert("children", QJsonArray{int(nodes.size())});
    nodes.replace(nodes.size() - 1, last);
    nodes.append(deepest);
    gltf.insert("nodes", nodes);
    const auto result = tvk::io::importShapes(dir.write("kette.gltf", tvk::test::gltfText(gltf)));
    ASSERT_TRUE(result.ok) << c.levels << ": " << result.error.toStdString();
    EXPECT_EQ(result.bodies.size(), c.bodies) << c.levels;
    EXPECT_EQ(result.note, c.note) << c.levels;
  }
}

// The reference check knows an instance by its number however the file
// numbers them: densely from 1, far apart, or a number met long before the
// instances around it (found in its table of numbers only later).
TEST(HostileInput, StepReferencesKnowEachInstanceByItsNumber) {
  TempDir dir;
  const auto file = [](const QByteArray& records) -> QByteArray {
    return "ISO-10303-21;\nHEADER;\nFILE_NAME('n');\nENDSEC;\nDATA;\n" + records +
           "ENDSEC;\nEND-ISO-10303-21;\n";
  };
  // #1 refers to #late, then `filler` instances follow, then #late itself.
  const auto metEarly = [](qint64 late, int filler, const QByteArray& lateRefers) -> QByteArray {
    QByteArray records = "#1=A(#" + QByteArray::number(late) + ");\n";
    for (int i = 2; i < 2 + filler; ++i) records += "#" + QByteArray::number(i) + "=B(1.5);\n";
    return records + "#" + QByteArray::number(late) + "=C(" + lateRefers + ");\n";
  };
  struct Case {
    const char* name;
    QByteArray records;
    tvk::io::StepReferences expected;
  };
  using tvk::io::StepReferences;
  const Case cases[] = {
      {"dense", metEarly(3000, 2000, "#2"), StepReferences::Sound},
      {"met before the table", metEarly(9000, 4000, "#2"), StepReferences::Sound},
      {"far apart", "#7=A(#900000000000);\n#900000000000=B(#123456789);\n#123456789=C();\n",
       StepReferences::Sound},
      {"cycle through a late number", metEarly(9000, 4000, "#1"), StepReferences::CyclicOrDeep},
      {"dangling late number", metEarly(9000, 4000, "#8999"), StepReferences::Dangling},
  };
  for (const Case& c : cases) {
    const QString path = dir.write(QStringLiteral("verweise.step"), file(c.records));
    EXPECT_EQ(tvk::io::stepReferences(path), c.expected) << c.name;
  }
}

// The text checks read a file in pieces of a mebibyte and pass over runs
// of characters that change nothing in one go: a number, name, comment or
// reference cut by the end of a piece must be judged as a whole, wherever
// the cut falls.
TEST(HostileInput, TextChecksJudgeWhatTheEndOfAPieceCuts) {
  TempDir dir;
  constexpr qsizetype kPiece = qsizetype(1) << 20;
  struct Case {
    const char* name;
    QByteArray record;  // the token between the marks: "#1=A(" <token> ");"
    QByteArray token;
    bool finite;
    tvk::io::StepReferences references;
  };
  using tvk::io::StepReferences;
  const Case cases[] = {
      {"overflowing number", "#1=A(@);\n", "-1.25E+400", false, StepReferences::Sound},
      {"number in a name", "#1=A(@);\n", "'Teil 1.E400'", true, StepReferences::Sound},
      {"number in a comment", "#1=A(2.);\n", "/* 1.E400 */", true, StepReferences::Sound},
      {"dangling reference", "#1=A(@);\n", "#123456", true, StepReferences::Dangling},
      {"reference to itself", "#1=A(@);\n", "#1", true, StepReferences::CyclicOrDeep},
      {"reference in a name", "#1=A(@);\n", "'#77'", true, StepReferences::Sound},
  };
  for (const Case& c : cases) {
    for (qsizetype cut = 1; cut < c.token.size(); ++cut) {
      // Blanks before the record put its cut character at the end of the first piece.
      const QByteArray head = "ISO-10303-21;\nHEADER;\nENDSEC;\nDATA;\n";
      const qsizetype tokenAt = c.record.contains('@') ? c.record.indexOf('@') : c.record.size();
      const QByteArray blanks(kPiece - head.size() - tokenAt - cut, ' ');
      QByteArray text = head + blanks;
      if (c.record.contains('@')) {
        text += QByteArray(c.record).replace("@", c.token);
      } else {
        text += c.record + c.token + "\n";
      }
      text += "ENDSEC;\nEND-ISO-10303-21;\n";
      ASSERT_EQ(text.mid(kPiece - cut, c.token.size()), c.token) << c.name;
      const QString path = dir.write(QStringLiteral("stueck.step"), text);
      const std::string at = std::string(c.name) + ", cut after " + std::to_string(cut);
      EXPECT_EQ(tvk::io::stepNumbersFinite(path), c.finite) << at;
      EXPECT_EQ(tvk::io::stepReferences(path), c.references) << at;
    }
  }
}

// A chain of references as long as the bound allows is still read; one
// level more is refused before the transfer recurses through it.
TEST(HostileInput, StepReferenceDepthIsBoundedNotCut) {
  TempDir dir;
  const auto mapChain = [](int levels) -> QByteArray {
    QByteArray data = tvk::test::cyclicStep();
    // Replace the cycle by a chain of representation maps ending in a plain
    // shape representation.
    QByteArray chain;
    int next = 100;
    chain += "#20=MAPPED_ITEM('',#21,#11);\n#21=REPRESENTATION_MAP(#11,#22);\n";
    QByteArray rep = "#22";
    for (int i = 0; i < levels; ++i) {
      const QByteArray mapped = "#" + QByteArray::number(next++);
      const QByteArray map = "#" + QByteArray::number(next++);
      const QByteArray inner = "#" + QByteArray::number(next++);
      chain += rep + "=SHAPE_REPRESENTATION('',(#11," + mapped + "),#30);\n";
      chain += mapped + "=MAPPED_ITEM(''," + map + ",#11);\n";
      chain += map + "=REPRESENTATION_MAP(#11," + inner + ");\n";
      rep = inner;
    }
    chain += rep + "=SHAPE_REPRESENTATION('',(#11),#30);\n";
    const qsizetype from = data.indexOf("#20=");
    const qsizetype to = data.indexOf("#30=");
    return data.left(from) + chain + data.mid(to);
  };
  const tvk::io::ImportResult deep = tvk::io::importShapes(dir.write("tief.step", mapChain(400)));
  EXPECT_TRUE(deep.error.contains(QStringLiteral("zu tief verschachtelte"))) << deep.error.toStdString();
  const tvk::io::ImportResult shallow = tvk::io::importShapes(dir.write("flach.step", mapChain(3)));
  EXPECT_FALSE(shallow.error.contains(QStringLiteral("Verweise"))) << shallow.error.toStdString();
}

// The kernel's OBJ and text-STL parsers read past the last line of a file
// that ends without a line break (AddressSanitizer shows it on "#" alone);
// such files are read from a terminated copy, which must neither change
// what is read nor stay behind. An OBJ file keeps its material colours,
// so the copy must sit where it finds "mtllib" by its relative name.
TEST(HostileInput, TextMeshFilesWithoutALastLineBreakReadAsWithOne) {
  const QByteArray triangleObj = "mtllib farbe.mtl\nusemtl rot\nv 0 0 0\nv 10 0 0\nv 0 10 0\nf 1 2 3";
  const QByteArray triangleStl =
      "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 10 0 0\nvertex 0 10 0\n"
      "endloop\nendfacet\nendsolid t";
  struct Case {
    const char* name;
    QByteArray bytes;
    bool ok;
  };
  const Case cases[] = {
      {"kommentar.obj", "#", false},
      {"leer.stl", "solid\n\f", false},
      {"dreieck.obj", triangleObj, true},
      {"dreieck.stl", triangleStl, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write(QStringLiteral("farbe.mtl"), "newmtl rot\nKd 1 0 0\n");
    const QString path = dir.write(QString::fromLatin1(c.name), c.bytes);
    const tvk::io::ImportResult unterminated = tvk::io::importShapes(path);
    EXPECT_EQ(unterminated.ok, c.ok) << c.name << " " << unterminated.error.toStdString();
    EXPECT_EQ(tvk::test::readAll(path), c.bytes) << c.name;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2) << c.name;
    if (!c.ok) continue;
    const tvk::io::ImportResult terminated =
        tvk::io::importShapes(dir.write(QString::fromLatin1(c.name), c.bytes + "\n"));
    ASSERT_EQ(unterminated.bodies.size(), terminated.bodies.size()) << c.name;
    for (qsizetype i = 0; i < terminated.bodies.size(); ++i) {
      EXPECT_EQ(unterminated.bodies[i].name, terminated.bodies[i].name) << c.name;
      EXPECT_EQ(unterminated.bodies[i].hasColor, terminated.bodies[i].hasColor) << c.name;
      EXPECT_DOUBLE_EQ(unterminated.bodies[i].r, terminated.bodies[i].r) << c.name;
    }
  }
}

// The ceiling of one reader is lifted when it ends, also when budgets overlap.
// The kernel's readers build on parts they could not read: the B-rep text
// reader an offset or trimmed curve, an extruded, revolved, trimmed or offset
// surface on a basis it failed to read, the STEP transfer a line on the
// direction of an entry it could not read, the IGES transfer a name whose
// text is missing. Each read through a null pointer; the files are refused or
// mended before the kernel gets there, and sound files read as before.
TEST(HostileInput, KernelReadsThroughBrokenPartsAreStoppedBeforehand) {
  TempDir dir;
  const auto brep = [](const QByteArray& curves2d, const QByteArray& curves,
                       const QByteArray& surfaces) -> QByteArray {
    const auto table = [](const char* name, const QByteArray& records) -> QByteArray {
      return QByteArray(name) + ' ' + QByteArray::number(records.isEmpty() ? 0 : records.count('\n')) + '\n' +
             records;
    };
    return "DBRep_DrawableShape\n\nCASCADE Topology V3, (c) Open Cascade\nLocations 0\n" +
           table("Curve2ds", curves2d) + table("Curves", curves) +
           "Polygon3D 0\nPolygonOnTriangulations 0\n" + table("Surfaces", surfaces) +
           "Triangulations 0\n\nTShapes 0\n\n+0 0\n";
  };
  const QString unreadableBasis = QStringLiteral(
      "Die BREP-Datei ist beschädigt: eine Kurve oder Fläche baut auf Geometrie auf, die sich nicht lesen "
      "lässt");
  struct Case {
    const char* name;
    QByteArray bytes;
    bool refused;
  };
  const Case cases[] = {
      {"2D offset on an unknown type", brep("9 0.5 42\n", {}, {}), true},
      {"2D offset on a line without direction", brep("9 0.5 1 0 0 0 0\n", {}, {}), true},
      {"2D trimmed on an offset on an unknown type", brep("8 0 1 9 0.5 42\n", {}, {}), true},
      {"trimmed curve on an unknown type", brep({}, "8 0 1 42\n", {}), true},
      {"offset curve on an unknown type", brep({}, "9 1 0 0 1 42\n", {}), true},
      {"extrusion of an unknown curve", brep({}, {}, "6 0 0 1 42\n"), true},
      {"revolution of an unknown curve", brep({}, {}, "7 0 0 0 0 0 1 42\n"), true},
      {"trimmed surface on an unknown type", brep({}, {}, "10 0 1 0 1 42\n"), true},
      {"offset surface on an unknown type", brep({}, {}, "11 1 42\n"), true},
      // A record that fails before its basis is read is left out by the
      // kernel itself, and what follows it still reads.
      {"offset curve without direction", brep({}, "9 1 0 0 0 1 0 0 0 0 1 0\n1 0 0 0 1 0 0\n", {}), false},
      {"sound tables",
       brep("8 0 1 1 0 0 1 0\n", "9 1 0 0 1 1 0 0 0 1 0 0\n", "11 1 1 0 0 0 0 0 1 1 0 0 0 1 0\n"), false},
  };
  for (const Case& c : cases) {
    const tvk::io::ImportResult result =
        tvk::io::importShapes(dir.write(QStringLiteral("teil.brep"), c.bytes));
    EXPECT_FALSE(result.ok) << c.name;  // none of them holds a shape
    EXPECT_EQ(result.error == unreadableBasis, c.refused) << c.name << ": " << result.error.toStdString();
  }

  // A solid whose faces lie on extruded, revolved and offset B-spline
  // geometry reads with its volume.
  TColgp_Array1OfPnt poles(1, 4);
  poles.SetValue(1, gp_Pnt(10, 0, 0));
  poles.SetValue(2, gp_Pnt(14, 3, 0));
  poles.SetValue(3, gp_Pnt(12, 7, 0));
  poles.SetValue(4, gp_Pnt(10, 10, 0));
  const Handle(Geom_BSplineCurve) spline = GeomAPI_PointsToBSpline(poles).Curve();
  const TopoDS_Wire wire = BRepBuilderAPI_MakeWire(
      BRepBuilderAPI_MakeEdge(spline), BRepBuilderAPI_MakeEdge(gp_Pnt(10, 10, 0), gp_Pnt(10, 0, 0)));
  const TopoDS_Face profile = BRepBuilderAPI_MakeFace(wire, true);
  const TopoDS_Shape prism = BRepPrimAPI_MakePrism(profile, gp_Vec(0, 0, 5));
  BRepOffsetAPI_MakeOffsetShape offset;
  offset.PerformByJoin(prism, 0.5, 1e-6);
  ASSERT_TRUE(offset.IsDone());
  const TopoDS_Shape solids[] = {
      prism, BRepPrimAPI_MakeRevol(profile, gp_Ax1(gp_Pnt(), gp_Dir(0, 1, 0)), 2.0), offset.Shape()};
  for (const TopoDS_Shape& solid : solids) {
    std::ostringstream text;
    BRepTools::Write(solid, text);
    const tvk::io::ImportResult result = tvk::io::importShapes(
        dir.write(QStringLiteral("sauber.brep"), QByteArray::fromStdString(text.str())));
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_EQ(result.bodies.size(), 1);
    EXPECT_NEAR(tvk::test::measure(result.bodies.first().shape).volume, tvk::test::measure(solid).volume,
                1e-6);
  }

  // The kernel's own STEP and IGES files of a named cylinder, broken where
  // the transfer reads through: an unknown entry in place of a line's
  // direction, a colour without its style, a name property without its text.
  const QList<tvk::io::ExportBody> cylinder{
      {QStringLiteral("Zylinder"), BRepPrimAPI_MakeCylinder(5, 12).Shape()}};
  QString error;
  const QString stepPath = dir.path() + QStringLiteral("/zylinder.step");
  ASSERT_TRUE(tvk::io::exportShapes(stepPath, cylinder, {}, &error)) << error.toStdString();
  QByteArray step = tvk::test::readAll(stepPath);
  ASSERT_TRUE(tvk::io::importShapes(stepPath).ok);
  const qsizetype line = step.indexOf("LINE('");
  ASSERT_GE(line, 0);
  const qsizetype vector = step.indexOf("= VECTOR(", line);
  ASSERT_GE(vector, 0);
  step.replace(vector, 9, "= VECTR(");
  const tvk::io::ImportResult brokenStep =
      tvk::io::importShapes(dir.write(QStringLiteral("kaputt.step"), step));
  EXPECT_FALSE(brokenStep.ok);
  EXPECT_TRUE(brokenStep.error.startsWith(QStringLiteral("Die STEP-Datei ist beschädigt: der Eintrag #")) &&
              brokenStep.error.endsWith(QStringLiteral(" ist unvollständig")))
      << brokenStep.error.toStdString();
  // A broken colour leaves the colours out, not the body.
  QByteArray unstyled = tvk::test::readAll(stepPath);
  ASSERT_GE(unstyled.indexOf("SURFACE_SIDE_STYLE("), 0);
  unstyled.replace("SURFACE_SIDE_STYLE(", "SURFACE_SIDE_STYLX(");
  const tvk::io::ImportResult uncoloured =
      tvk::io::importShapes(dir.write(QStringLiteral("ohne-farbe.step"), unstyled));
  ASSERT_TRUE(uncoloured.ok) << uncoloured.error.toStdString();
  ASSERT_EQ(uncoloured.bodies.size(), 1);
  EXPECT_NEAR(tvk::test::measure(uncoloured.bodies.first().shape).volume, M_PI * 25 * 12, 1e-3);

  const QString igesPath = dir.path() + QStringLiteral("/zylinder.igs");
  ASSERT_TRUE(tvk::io::exportShapes(igesPath, cylinder, {}, &error)) << error.toStdString();
  QByteArray iges = tvk::test::readAll(igesPath);
  const qsizetype name = iges.indexOf("406,1,8HZylinder;");
  ASSERT_GE(name, 0);
  iges.replace(name, 17, QByteArray("406,1;").leftJustified(17, ' '));
  const tvk::io::ImportResult unnamed =
      tvk::io::importShapes(dir.write(QStringLiteral("ohne-name.igs"), iges));
  ASSERT_TRUE(unnamed.ok) << unnamed.error.toStdString();
  ASSERT_EQ(unnamed.bodies.size(), 1);
  EXPECT_NEAR(tvk::test::measure(unnamed.bodies.first().shape).volume, M_PI * 25 * 12, 1e-3);
}

TEST(HostileInput, BudgetRestoresTheProcessCeiling) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
  {
    const tvk::io::MemoryBudget outer(tvk::io::readerBudget(1000));
    rlimit inside{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &inside), 0);
    EXPECT_LT(inside.rlim_cur, before.rlim_cur);
    const tvk::io::MemoryBudget inner(tvk::io::readerBudget(1000));
  }
  rlimit after{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &after), 0);
  EXPECT_EQ(after.rlim_cur, before.rlim_cur);
}

// What a kernel task's preparation reserves (the mesher starts its worker
// threads there, each with a stack and an allocator arena it barely touches)
// is the process's: the task still has its whole budget. Counted inside it,
// the first meshing run in a fresh process lost faces a later run meshed.
TEST(HostileInput, KernelTaskBudgetStartsAfterItsPreparation) {
  constexpr std::size_t kReserved = std::size_t(256) << 20;
  constexpr std::size_t kUsed = std::size_t(48) << 20;
  void* reserved = MAP_FAILED;
  void* used = MAP_FAILED;
  const tvk::io::KernelRead outcome = tvk::io::runKernelTask(
      std::size_t(64) << 20,
      [&] { used = mmap(nullptr, kUsed, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }, {},
      [&] { reserved = mmap(nullptr, kReserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); });
  EXPECT_EQ(outcome, tvk::io::KernelRead::Done);
  EXPECT_NE(reserved, MAP_FAILED);
  EXPECT_NE(used, MAP_FAILED);
  if (used != MAP_FAILED) munmap(used, kUsed);
  if (reserved != MAP_FAILED) munmap(reserved, kReserved);
  // The same work without that reservation before it, but inside the task,
  // goes over the budget: the budget is not simply larger than both.
  bool refused = false;
  tvk::io::runKernelTask(std::size_t(64) << 20, [&] {
    void* both = mmap(nullptr, kReserved + kUsed, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    refused = both == MAP_FAILED;
    if (!refused) munmap(both, kReserved + kUsed);
  });
  EXPECT_TRUE(refused);
}

}  // namespace

// Every IGES read leaves what the kernel's transfer keeps; a batch over
// thousands of files, or a long window session, must not grow with them.
TEST(HostileInput, IgesReadsLeaveNothingOnTheHeap) {
  TempDir dir;
  const QString path = dir.file("teil.igs");
  ASSERT_TRUE(tvk::io::exportShapes(
      path,
      {{"Teil", BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, 0), gp::DZ()), 5, 20).Shape(), 0.1, 0.5, 0.5}},
      {}, nullptr));
  const auto readOnce = [&] {
    const auto result = tvk::io::importShapes(path);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    ASSERT_EQ(result.bodies.size(), 1);
  };
  // What the heap holds, counted by the allocator: unlike the resident size
  // it does not move with pages the allocator keeps or returns, so a hundred
  // reads show a leak as small as the thousand the resident size needed.
  const auto heapBytes = [] {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
  };
  for (int i = 0; i < 20; ++i) readOnce();
  const qint64 before = heapBytes();
  for (int i = 0; i < 100; ++i) readOnce();
  const qint64 after = heapBytes();
  // Less than 8 kB a read stays behind (the allocator's own noise is some
  // tens of kB).
  EXPECT_LT(after - before, 100 * 8 * 1024) << before << " bytes before, " << after << " bytes after";
}

// A number is read whole or the file is refused, never cut where it stops
// looking like one: the kernel's OBJ reader read "10,5" as 10 and its IGES
// parser took "0x" for no value at all, leaving whatever it held before in its
// place. Strings, comments and sound numbers in every notation still read.
TEST(HostileInput, NumbersAreReadWholeOrRefused) {
  TempDir dir;
  const QByteArray obj = "v 0 0 0\nv 10 0 0\nv 0 10 0 # Ecke\nvn 0 0 1\nf 1//1 2//1 3//1\n";
  // A box as the kernel writes it; its line and entry of a corner at z = 30.
  const QString boxPath = dir.file(QStringLiteral("quader.step"));
  ASSERT_TRUE(
      tvk::io::exportShapes(boxPath, {{"Quader", BRepPrimAPI_MakeBox(10, 20, 30).Shape()}}, {}, nullptr));
  const QByteArray box = tvk::test::readAll(boxPath);
  const qsizetype corner = box.indexOf(",30.)");
  ASSERT_GT(corner, 0);
  const QByteArray cornerLine = QByteArray::number(box.left(corner).count('\n') + 1);
  const QByteArray cornerEntry = box.mid(box.lastIndexOf('\n', corner) + 1).split(' ').first();
  ASSERT_TRUE(cornerEntry.startsWith('#'));
  const QByteArray stepRefused = "Die STEP-Datei ist beschädigt: ";
  struct Case {
    const char* name;
    QByteArray bytes;
    QByteArray error;  // empty where the file reads
  };
  const Case cases[] = {
      {"quader.step", box, ""},
      {"zwei-punkte.step", QByteArray(box).replace(",30.)", ",3.0.1)"),
       stepRefused + "„3.0.1“ in Zeile " + cornerLine + " ist keine Zahl"},
      {"x.step", QByteArray(box).replace(",30.)", ",0x)"),
       stepRefused + "„0x“ in Zeile " + cornerLine + " ist keine Zahl"},
      {"komma.step", QByteArray(box).replace(",30.)", ",30,5)"),
       stepRefused + "der Punkt " + cornerEntry + " hat mehr als drei Koordinaten"},
      {"dreieck.obj", obj, ""},
      {"exponenten.obj", QByteArray(obj).replace("v 10 0 0", "v +1.E1 0e0 -0.0"), ""},
      {"komma.obj", QByteArray(obj).replace("v 10 0 0", "v 10,5 0 0"),
       "Die OBJ-Datei ist beschädigt: „10,5“ in Zeile 2 ist keine Zahl"},
      {"hex.obj", QByteArray(obj).replace("vn 0 0 1", "vn 0 0 0x1"),
       "Die OBJ-Datei ist beschädigt: „0x1“ in Zeile 4 ist keine Zahl"},
      {"nan.obj", QByteArray(obj).replace("v 10 0 0", "v nan 0 0"),
       "Die OBJ-Datei ist beschädigt: „nan“ in Zeile 2 ist keine Zahl"},
      {"gross.obj", QByteArray(obj).replace("v 10 0 0", "v 1e39 0 0"),
       "Die OBJ-Datei enthält Zahlen außerhalb des darstellbaren Bereichs (Zeile 2)"},
      {"ecke.obj", QByteArray(obj).replace("f 1//1", "f 1,5//1"),
       "Die OBJ-Datei ist beschädigt: „1,5//1“ in Zeile 5 ist kein Eckpunktverweis"},
      {"material.obj", "mtllib material.mtl\nusemtl rot\n" + obj, ""},
      {"material-komma.obj", "mtllib komma.mtl\nusemtl rot\n" + obj,
       "Die Materialdatei „komma.mtl“ ist beschädigt: „0,5“ in Zeile 2 ist keine Zahl"},
      // A curve range is a number, too: 0 to 1e40 on a circle sent the mesher into a loop without end.
      {"bereich.brep",
       tvk::test::readAll(
           QStringLiteral(TVK_SOURCE_DIR "/fuzz/regressions/import_brep/kante-ueber-1e40.brep")),
       "Die BREP-Datei ist beschädigt: eine Kante reicht über mehr als ±10000000 ihrer Kurve"},
      {"linien.igs", tvk::test::igesLines(2), ""},
      {"steuerzeichen.igs", tvk::test::igesLines(2, "0\x0E"),
       "Die IGES-Datei ist beschädigt: „0\\x0E“ in Zeile 8 ist keine Zahl"},
      {"x.igs", tvk::test::igesLines(2, "0x"),
       "Die IGES-Datei ist beschädigt: „0x“ in Zeile 8 ist keine Zahl"},
      {"zwei-punkte.igs", tvk::test::igesLines(2, "1.5.2"),
       "Die IGES-Datei ist beschädigt: „1.5.2“ in Zeile 8 ist keine Zahl"},
  };
  dir.write(QStringLiteral("material.mtl"), "newmtl rot\nKd 0.5 .25 1\nd 1\n");
  dir.write(QStringLiteral("komma.mtl"), "newmtl rot\nKd 0,5 0 0\n");
  for (const Case& c : cases) {
    const tvk::io::ImportResult result =
        tvk::io::importShapes(dir.write(QString::fromLatin1(c.name), c.bytes));
    EXPECT_EQ(result.error.toStdString(), c.error.toStdString()) << c.name;
    EXPECT_EQ(result.ok, c.error.isEmpty()) << c.name;
  }
}

// The kernel's healing of an edge on a circle of no radius loops for ever
// with nothing that could stop it: an IGES arc whose start lies on its centre
// is refused before the transfer, and so is the same arc with the one-byte
// change that once left its start unread. The sound plate still reads whole.
TEST(HostileInput, IgesArcsThatHealingCannotEndAreRefused) {
  TempDir dir;
  const TopoDS_Shape plate =
      BRepAlgoAPI_Cut(BRepPrimAPI_MakeBox(gp_Pnt(-40, -40, 0), 80, 80, 10).Shape(),
                      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(0, 0, -1), gp_Dir(0, 0, 1)), 15, 12).Shape())
          .Shape();
  const QString sound = dir.file(QStringLiteral("platte.igs"));
  ASSERT_TRUE(tvk::io::exportShapes(sound, {{"Platte", plate}}, {}, nullptr));
  const QByteArray bytes = tvk::test::readAll(sound);
  const QByteArray arc = "100,0.,0.,0.,15.,0.,15.,0.;";
  ASSERT_TRUE(bytes.contains(arc));
  const qsizetype line = bytes.left(bytes.indexOf(arc)).count('\n') + 1;
  const auto arcEntry = [&] {
    const qsizetype at = bytes.indexOf(arc);
    return bytes.mid(at + 64, 8).trimmed().toInt();
  }();
  struct Case {
    const char* name;
    QByteArray from, to;
    QString error;
  };
  const QString noRadius =
      QStringLiteral(
          "Die IGES-Datei ist beschädigt: der Kreisbogen im Verzeichniseintrag %1 hat keinen Radius")
          .arg(arcEntry);
  const Case cases[] = {
      {"ohne-radius.igs", arc, "100,0.,0.,0.,0.,0.,15.,0.; ", noRadius},
      {"winzig.igs", arc, "100,0.,0.,0.,1.E-300,0.,15.,0.;", noRadius},
      {"steuerzeichen.igs", arc, "100,0.,0.,0.,15.,0\x0E,15.,0.;",
       QStringLiteral("Die IGES-Datei ist beschädigt: „0\\x0E“ in Zeile %1 ist keine Zahl").arg(line)},
      // The global section's resolution.
      {"global.igs", ",1E-07,", ",1E-O7,",
       QStringLiteral("Die IGES-Datei ist beschädigt: „1E-O7“ in Zeile 4 ist keine Zahl")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(bytes.contains(c.from)) << c.name;
    const QByteArray changed = QByteArray(bytes).replace(c.from, c.to.leftJustified(c.from.size()));
    const tvk::io::ImportResult result =
        tvk::io::importShapes(dir.write(QString::fromLatin1(c.name), changed));
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.error.toStdString(), c.error.toStdString()) << c.name;
  }
  const tvk::io::ImportResult read = tvk::io::importShapes(sound);
  ASSERT_TRUE(read.ok) << read.error.toStdString();
  ASSERT_EQ(read.bodies.size(), 1);
  EXPECT_NEAR(tvk::test::measure(read.bodies[0].shape).volume, 80.0 * 80 * 10 - M_PI * 15 * 15 * 10, 1.0);
}

// The kernel's OBJ reader triangulates a face of up to 1024 corners and
// writes past its tables beyond: a larger face is refused with its size.
TEST(HostileInput, ObjFacesOfVeryManyCornersAreRefused) {
  TempDir dir;
  const auto polygon = [](int corners) -> QByteArray {
    QByteArray text;
    for (int i = 0; i < corners; ++i) {
      const double angle = 2 * M_PI * i / corners;
      text += "v " + QByteArray::number(10 * std::cos(angle), 'f', 6) + ' ' +
              QByteArray::number(10 * std::sin(angle), 'f', 6) + " 0\n";
    }
    text += 'f';
    for (int i = 1; i <= corners; ++i) text += ' ' + QByteArray::number(i);
    return text + '\n';
  };
  const tvk::io::ImportResult largest = tvk::io::importShapes(dir.write("1024.obj", polygon(1024)));
  ASSERT_TRUE(largest.ok) << largest.error.toStdString();
  ASSERT_EQ(largest.bodies.size(), 1);
  int triangles = 0;
  for (TopExp_Explorer faces(largest.bodies[0].shape, TopAbs_FACE); faces.More(); faces.Next()) {
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(faces.Current()), location);
    if (!mesh.IsNull()) triangles += mesh->NbTriangles();
  }
  EXPECT_EQ(triangles, 1022);
  for (const int corners : {1025, 2500, 65537}) {
    const tvk::io::ImportResult result =
        tvk::io::importShapes(dir.write(QStringLiteral("%1.obj").arg(corners), polygon(corners)));
    EXPECT_FALSE(result.ok) << corners;
    EXPECT_EQ(result.error,
              QStringLiteral("Die OBJ-Datei enthält in Zeile %1 eine Fläche mit %2 Ecken; gelesen "
                             "werden Flächen mit höchstens 1024 Ecken")
                  .arg(corners + 1)
                  .arg(corners));
  }
}
