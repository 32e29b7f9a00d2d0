// Loading component geometry from files and embedded blobs, the file cache,
// the nesting limit, and placing components as bodies.
#include <gtest/gtest.h>

#include <BRepTools.hxx>
#include <OSD.hxx>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <gp_Trsf.hxx>

#include <thread>

#include "io/Export.h"
#include "io/ShapeBlob.h"
#include "model/ComponentLoader.h"
#include "tests/model/AssemblyFixtures.h"
#include "tests/support/ExecutorOverride.h"
#include "tests/support/TestSupport.h"

using namespace tvk::model;
using tvk::test::box;
using tvk::test::embeddedComponent;
using tvk::test::fileComponent;
using tvk::test::namesOf;
using tvk::test::TempDir;
using tvk::test::writeAssembly;

namespace {

// Mirrors the numbering of placed bodies: 1000 ids for each component, far above those of feature
// bodies. Body 2 of component 7 is 100000000 + 7000 + 2 = 100007002. The tests count n from 0.
int bodyId(int componentId, int n) {
  return 100000000 + 1000 * componentId + n;
}

// Names follow the order of the body map, so the expected lists go by body id: by component id
// first, then by the body's place within its component.
QStringList bodyNames(const BuildState& state) {
  QStringList names;
  for (const auto& [id, body] : state.bodies) names << body.name;
  return names;
}

// Sets the file's modification time, as touching it or restoring it does.
bool setModified(const QString& path, const QDateTime& time) {
  // ReadWrite opens the file without truncating it, which WriteOnly alone would do, so content and
  // size stay and the time is all that changes. False means that the file could not be opened or
  // its time not set.
  QFile f(path);
  return f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime);
}

}  // namespace

TEST(ComponentLoading, FailuresGiveNoShapeAndAGermanMessage) {
  TempDir dir;
  QDir().mkpath(dir.file(QStringLiteral("ordner.tvpart")));
  const QString notJson = dir.write(QStringLiteral("kaputt.tvpart"), "{ nein");
  // A readable native file with no features and no components: it parses, but yields nothing to
  // place.
  const QString empty =
      dir.write(QStringLiteral("leer.tvasm"), R"({"format": "Tarvik-Bauteil", "version": 1})");
  const QString foreign = dir.write(QStringLiteral("kaputt.step"), "kein STEP");
  // Messages name the file without its folder, and a folder is reported as such even though its
  // suffix is a known one. The comparison takes just the beginning, because the text for damaged
  // JSON goes on with details after the colon.
  const struct {
    QString path;
    QString message;
  } cases[] = {
      {dir.file(QStringLiteral("x.tvpart")), QStringLiteral("Datei nicht gefunden: x.tvpart")},
      {QString(), QStringLiteral("Datei nicht gefunden: ")},
      {dir.file(QStringLiteral("ordner.tvpart")),
       QStringLiteral("„ordner.tvpart“ ist keine gewöhnliche Datei, sondern ein Ordner")},
      {dir.write(QStringLiteral("notiz.txt"), "Text"), QStringLiteral("Unbekanntes Dateiformat .txt")},
      {notJson, QStringLiteral("Datei beschädigt: ")},
      {empty, QStringLiteral("Keine Geometrie")},
      {foreign, QStringLiteral("STEP-Datei konnte nicht gelesen werden")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // The old text shows whether the failure really wrote a message. The second call passes no
    // message pointer, which must be accepted on the failure path too.
    QString message = QStringLiteral("alt");
    EXPECT_TRUE(loadComponent(c.path, &message).empty());
    EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
    EXPECT_TRUE(loadComponent(c.path, nullptr).empty());
  }
}

TEST(ComponentLoading, ComponentShapesComeFromBlobOrFile) {
  TempDir dir;
  Document doc;
  QString message = QStringLiteral("alt");

  // The first three numbers of box are the corner and the last three the edge lengths, so this
  // volume is 1 × 2 × 3 = 6.
  const Component embedded = embeddedComponent(1, QStringLiteral("Block"), box(0, 0, 0, 1, 2, 3));
  const std::vector<NamedShape> shapes = doc.componentShape(embedded, &message);
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0].name, QStringLiteral("Block"));
  EXPECT_NEAR(tvk::test::measure(shapes[0].shape).volume, 6, 1e-9);
  EXPECT_EQ(message, QStringLiteral("alt"));  // untouched on success

  Component damaged = embedded;
  damaged.embedded = QStringLiteral("kein Blob");
  EXPECT_TRUE(doc.componentShape(damaged, &message).empty());
  EXPECT_EQ(message, QStringLiteral("Eingebettete Geometrie beschädigt"));
  // Base64 of a compressed block whose B-rep content is damaged.
  damaged.embedded = QString::fromLatin1(qCompress(QByteArray(200, 'x')).toBase64());
  EXPECT_TRUE(doc.componentShape(damaged, &message).empty());
  EXPECT_EQ(message, QStringLiteral("Eingebettete Geometrie beschädigt"));

  // Equal texts share one decoded shape.
  Component twin = embedded;
  // Id and name belong to the component and the geometry to the text. IsSame holds for one shared
  // underlying shape, not for two equal ones, so it shows that the twin's text was not decoded
  // into a second shape.
  twin.id = 5;
  twin.name = QStringLiteral("Zwilling");
  const std::vector<NamedShape> twinShapes = doc.componentShape(twin, nullptr);
  ASSERT_EQ(twinShapes.size(), 1u);
  EXPECT_EQ(twinShapes[0].name, QStringLiteral("Zwilling"));
  EXPECT_TRUE(twinShapes[0].shape.IsSame(shapes[0].shape));

  // The blob wins over the path; a relative path resolves in the document's folder.
  Component both = embedded;
  // No such file exists, so getting a shape at all proves that the path was not used.
  both.path = QStringLiteral("fehlt.tvpart");
  EXPECT_EQ(doc.componentShape(both, nullptr).size(), 1u);
  BRepTools::Write(box(0, 0, 0, 2, 2, 2), dir.file(QStringLiteral("TEIL.BREP")).toLocal8Bit().constData());
  const Component relative = fileComponent(2, QStringLiteral("Teil"), QStringLiteral("TEIL.BREP"));
  // Without a folder the relative path is taken as it stands and misses the file in the temporary
  // directory. Setting the folder below is the one change that makes the same component load.
  EXPECT_TRUE(doc.componentShape(relative, &message).empty());
  EXPECT_EQ(message, QStringLiteral("Datei nicht gefunden: TEIL.BREP"));
  doc.folder = dir.path();
  message = QStringLiteral("alt");
  const std::vector<NamedShape> fromFile = doc.componentShape(relative, &message);
  ASSERT_EQ(fromFile.size(), 1u);  // the capital suffix reads like "brep"
  // A shape from this file is named after the file, "TEIL", not after the component, "Teil". A
  // load from a file also clears the message, where the embedded case above left it alone.
  EXPECT_EQ(fromFile[0].name, QStringLiteral("TEIL"));
  EXPECT_TRUE(message.isEmpty());
}

TEST(ComponentLoading, NativeFileGivesItsVisibleBodiesNamedPerBody) {
  TempDir dir;
  const QString three = dir.file(QStringLiteral("deckel.tvasm"));
  ASSERT_TRUE(
      writeAssembly(three, {embeddedComponent(1, QStringLiteral("Körper 1"), box(0, 0, 0, 1, 1, 1)),
                            embeddedComponent(2, QStringLiteral("Körper 2"), box(2, 0, 0, 1, 1, 1)),
                            embeddedComponent(3, QStringLiteral("Körper 3"), box(4, 0, 0, 1, 1, 1))}));
  QString message = QStringLiteral("alt");
  EXPECT_EQ(namesOf(loadComponent(three, &message)), (QStringList{"Körper 1", "Körper 2", "Körper 3"}));
  EXPECT_TRUE(message.isEmpty());

  Document assembly;
  assembly.components = {fileComponent(7, QStringLiteral("Deckel"), three),
                         embeddedComponent(8, QStringLiteral("Welle"), box(0, 0, 0, 1, 1, 5))};
  // Three rows of four numbers, with the shift in the fourth of each row: x + 10, y + 20, z + 30,
  // no rotation.
  assembly.components[0].m = {1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30};
  EXPECT_EQ(assembly.recompute(), 0);
  const auto& bodies = assembly.finalState.bodies;
  ASSERT_EQ(bodies.size(), 4u);
  // Bodies from the file carry the component's name before their own; the embedded body has the
  // component's name alone.
  EXPECT_EQ(bodyNames(assembly.finalState),
            (QStringList{"Deckel / Körper 1", "Deckel / Körper 2", "Deckel / Körper 3", "Welle"}));
  for (int n = 0; n < 3; ++n) {
    ASSERT_TRUE(bodies.count(bodyId(7, n)));
    // A negative owner marks a body as placed by a component: the component's id with its sign
    // turned.
    EXPECT_EQ(bodies.at(bodyId(7, n)).owner, -7);
  }
  // The third body stands at x = 4 in its file, so the placement puts it at 4 + 10 = 14; y and z
  // start at 0 and move to 20 and 30.
  const tvk::test::ShapeMeasure placed = tvk::test::measure(bodies.at(bodyId(7, 2)).shape);
  EXPECT_NEAR(placed.xmin, 14, 1e-7);
  EXPECT_NEAR(placed.ymin, 20, 1e-7);
  EXPECT_NEAR(placed.zmin, 30, 1e-7);
  EXPECT_TRUE(bodies.count(bodyId(8, 0)));
  EXPECT_TRUE(assembly.components[0].error.isEmpty());
}

// A part keeps its material in an assembly, also one level deeper; the
// assembly's own entry wins, and the assembly file gains no entry of its own.
TEST(ComponentLoading, ComponentBodiesTakeTheAppearanceOfTheirSource) {
  TempDir dir;
  Document part;
  part.addFeature(QStringLiteral("box"), {{"length", "10 mm"}, {"width", "20 mm"}, {"height", "30 mm"}}, -1);
  // The recompute must come before the appearance is set, because the entry is keyed by the body's
  // id and the body exists only after it. The entry then goes into the saved part.
  ASSERT_EQ(part.recompute(), 0);
  ASSERT_EQ(part.finalState.bodies.size(), 1u);
  const Appearance aluminium{QStringLiteral("Aluminium"), 0.8, 0.83, 0.88, 2.7};
  part.appearances[part.finalState.bodies.begin()->first] = aluminium;
  const QString partPath = dir.file(QStringLiteral("lagerbock.tvpart"));
  ASSERT_TRUE(part.saveDocument(partPath));
  const QString subPath = dir.file(QStringLiteral("gruppe.tvasm"));
  ASSERT_TRUE(writeAssembly(subPath, {fileComponent(1, QStringLiteral("Bock"), partPath)}));
  // A foreign file names no material: steel, in the colour the file gives.
  const QString stepPath = dir.file(QStringLiteral("deckel.step"));
  ASSERT_TRUE(
      tvk::io::exportShapes(stepPath, {{QStringLiteral("Deckel"), box(0, 0, 0, 10, 10, 10), 0.2, 0.4, 0.6}}));

  Document assembly;
  // Four sources in one assembly: a part, the same part inside a subassembly, a STEP file with a
  // colour, and embedded geometry without any appearance.
  assembly.components = {fileComponent(1, QStringLiteral("Bock"), partPath),
                         fileComponent(2, QStringLiteral("Gruppe"), subPath),
                         fileComponent(3, QStringLiteral("Deckel"), stepPath),
                         embeddedComponent(4, QStringLiteral("Welle"), box(0, 0, 0, 10, 10, 10))};
  // Saved before the first recompute, so that the comparison further down shows whether loading
  // the sources left traces in the document.
  const QString before = dir.file(QStringLiteral("vorher.tvasm"));
  ASSERT_TRUE(assembly.saveDocument(before));
  ASSERT_EQ(assembly.recompute(), 0);

  // Mass as the mass properties take it: density (g/cm³) × volume (cm³).
  const auto mass = [&assembly](int componentId) {
    // Volumes are in mm³, hence the division by 1000. The part has 10 × 20 × 30 = 6000 mm³, so 2.7
    // × 6000 / 1000 = 16.2 g; the cubes have 1000 mm³, so 7.85 g.
    const int id = bodyId(componentId, 0);
    return assembly.appearance(id).density *
           tvk::test::measure(assembly.finalState.bodies.at(id).shape).volume / 1000;
  };
  const struct {
    int component;
    const char* material;
    double mass;  // g: 6 cm³ of aluminium at 2,7 g/cm³, 1 cm³ of steel at 7,85 g/cm³
    double r, g, b;
  } expected[] = {
      {1, "Aluminium", 16.2, 0.8, 0.83, 0.88},
      {2, "Aluminium", 16.2, 0.8, 0.83, 0.88},
      {3, "Stahl", 7.85, 0.2, 0.4, 0.6},
      {4, "Stahl", 7.85, 0.72, 0.76, 0.82},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.component);
    // The lookup has three stages: the assembly's own entry, then what the source brought along,
    // then the default steel. Component 4 reaches the last stage and shows the default colour;
    // component 3 takes its colour from the file and the material from the default.
    const Appearance look = assembly.appearance(bodyId(e.component, 0));
    EXPECT_EQ(look.material, QString::fromUtf8(e.material));
    EXPECT_NEAR(mass(e.component), e.mass, 1e-6);
    EXPECT_NEAR(look.r, e.r, 1e-3);
    EXPECT_NEAR(look.g, e.g, 1e-3);
    EXPECT_NEAR(look.b, e.b, 1e-3);
  }
  QStringList materials;
  for (const BomRow& row : assembly.bomRows()) materials << row.name + QStringLiteral(": ") + row.material;
  EXPECT_EQ(materials,
            (QStringList{"Bock: Aluminium", "Gruppe: Aluminium", "Deckel: Stahl", "Welle: Stahl"}));

  // Nothing was added to the file by the recompute.
  const QString after = dir.file(QStringLiteral("nachher.tvasm"));
  // The bytes of both files must agree. Appearances taken from the sources are therefore kept
  // apart from the map of the assembly's own entries, which is still empty here.
  ASSERT_TRUE(assembly.saveDocument(after));
  EXPECT_EQ(tvk::test::readAll(after), tvk::test::readAll(before));
  EXPECT_TRUE(assembly.appearances.empty());

  // The assembly's own entry wins over the part's, for that body alone.
  assembly.appearances[bodyId(1, 0)] = Appearance{QStringLiteral("Messing"), 0.8, 0.6, 0.3, 8.5};
  EXPECT_EQ(assembly.appearance(bodyId(1, 0)).material, QStringLiteral("Messing"));
  // The volume of 6 cm³ is unchanged, so the mass is 6 × 8.5 = 51 g. Component 2 shows the same
  // part through the subassembly and keeps its aluminium.
  EXPECT_NEAR(mass(1), 51, 1e-6);
  EXPECT_EQ(assembly.bomRows().front().material, QStringLiteral("Messing"));
  EXPECT_EQ(assembly.appearance(bodyId(2, 0)).material, QStringLiteral("Aluminium"));
}

TEST(ComponentLoading, PlacementSkipsHiddenReportsFailuresAndCapsBodies) {
  TempDir dir;
  const TopoDS_Shape unit = box(0, 0, 0, 1, 1, 1);
  std::vector<Component> many;
  // More bodies in one file than the 1000 ids a component has, so without a cap the surplus would
  // run into the ids of the next component.
  for (int i = 1; i <= 1200; ++i) many.push_back(embeddedComponent(i, QStringLiteral("K%1").arg(i), unit));
  const QString manyPath = dir.file(QStringLiteral("viele.tvasm"));
  ASSERT_TRUE(writeAssembly(manyPath, many));

  // One component for each outcome: missing file, hidden, reflected, too many bodies, good. The
  // good one comes last to show that the failures before it do not stop the placing.
  Document doc;
  doc.components = {fileComponent(1, QStringLiteral("Fehlt"), dir.file(QStringLiteral("fehlt.tvpart"))),
                    fileComponent(2, QStringLiteral("Versteckt"), dir.file(QStringLiteral("fehlt.tvpart"))),
                    embeddedComponent(3, QStringLiteral("Gespiegelt"), unit),
                    fileComponent(4, QStringLiteral("Viele"), manyPath),
                    embeddedComponent(5, QStringLiteral("Gut"), unit)};
  // The hidden component names a missing file too. Its error stays empty because it is skipped
  // before anything is loaded.
  doc.components[1].hidden = true;
  // A stored reflection: the third column points the other way.
  doc.components[2].m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0};
  Body feature;
  feature.id = 101;
  doc.finalState.bodies[101] = feature;

  BuildState state;
  // The state handed in already holds a feature body. Placing adds to this state and writes the
  // errors into the document's components.
  state.bodies[101] = feature;
  doc.applyPlacements(state);
  EXPECT_EQ(doc.components[0].error, QStringLiteral("Datei nicht gefunden: fehlt.tvpart"));
  EXPECT_TRUE(doc.components[1].error.isEmpty());
  EXPECT_EQ(doc.components[2].error,
            QStringLiteral("Platzierung ist gespiegelt oder skaliert und kann nicht angewendet werden"));
  EXPECT_TRUE(doc.components[3].error.isEmpty());
  EXPECT_TRUE(doc.components[4].error.isEmpty());

  EXPECT_TRUE(state.bodies.count(101));  // bodies of features stay
  int fromMany = 0;
  for (const auto& [id, body] : state.bodies) {
    // Components 1 to 3 must leave no body at all: missing, hidden and reflected. The range ends
    // just before the first id of component 4.
    EXPECT_FALSE(id >= bodyId(1, 0) && id < bodyId(4, 0)) << id;
    if (id >= bodyId(4, 0) && id < bodyId(5, 0)) ++fromMany;
  }
  // The places 0 to 998 are filled, which makes 999 bodies. The last is the 999th of the file,
  // "K999", and the remaining 201 are dropped without an error.
  EXPECT_EQ(fromMany, 999);
  EXPECT_TRUE(state.bodies.count(bodyId(4, 998)));
  EXPECT_EQ(state.bodies.at(bodyId(4, 998)).name, QStringLiteral("Viele / K999"));
  EXPECT_EQ(state.bodies.at(bodyId(5, 0)).name, QStringLiteral("Gut"));

  // The same through recompute, which must not throw for the reflection.
  EXPECT_NO_THROW(doc.recompute());
  EXPECT_EQ(doc.components[2].error,
            QStringLiteral("Platzierung ist gespiegelt oder skaliert und kann nicht angewendet werden"));
  // 999 capped bodies and the good one. Body 101 is gone, since the recompute builds the state
  // anew and the document has no feature that would make it.
  EXPECT_EQ(doc.finalState.bodies.size(), 1000u);
}

TEST(ComponentLoading, UnchangedFileComesFromTheCacheAndATouchedOneIsLoadedAgain) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("teil.tvasm"));
  // The two names passed in have the same length, so both versions of the file have the same size.
  // The cache test depends on this and asserts it below.
  const auto write = [&](const char* first) {
    return writeAssembly(path, {embeddedComponent(1, QString::fromUtf8(first), box(0, 0, 0, 1, 1, 1)),
                                embeddedComponent(2, QStringLiteral("Zwei"), box(0, 0, 0, 1, 1, 1))});
  };
  ASSERT_TRUE(write("Eins A"));
  // A time set by hand, not the time of writing, so that a rewritten file can be given exactly the
  // old stamp. It lies far enough back for the later steps of 10 and 20 seconds to stay in the
  // past.
  const QDateTime written = QDateTime::currentDateTime().addSecs(-100);
  ASSERT_TRUE(setModified(path, written));
  EXPECT_EQ(namesOf(loadComponent(path, nullptr)), (QStringList{"Eins A", "Zwei"}));

  // Other content of the same size and time is not seen: nothing is reloaded.
  const qint64 size = QFileInfo(path).size();
  ASSERT_TRUE(write("Eins B"));
  ASSERT_EQ(QFileInfo(path).size(), size);
  ASSERT_TRUE(setModified(path, written));
  EXPECT_EQ(namesOf(loadComponent(path, nullptr)), (QStringList{"Eins A", "Zwei"}));

  Document assembly;
  assembly.components = {fileComponent(3, QStringLiteral("Teil"), path)};
  // The recompute goes through the same cache as the direct call, so it too still shows the old
  // name.
  assembly.recompute();
  EXPECT_EQ(bodyNames(assembly.finalState), (QStringList{"Teil / Eins A", "Teil / Zwei"}));

  // Touching it makes the next recompute load it again.
  ASSERT_TRUE(setModified(path, written.addSecs(10)));
  assembly.recompute();
  EXPECT_EQ(bodyNames(assembly.finalState), (QStringList{"Teil / Eins B", "Teil / Zwei"}));

  // A failed load is cached with its message until the file changes.
  const QString broken = dir.write(QStringLiteral("kaputt.tvpart"), "[]");
  QString message;
  loadComponent(broken, &message);
  EXPECT_EQ(message, QStringLiteral("Keine Tarvik-Bauteildatei"));
  ASSERT_TRUE(setModified(broken, written));
  // QFile::copy refuses to overwrite, so the broken file has to go first. The replacement is an
  // assembly under a part's suffix, and it loads all the same.
  QFile::remove(broken);
  ASSERT_TRUE(QFile::copy(dir.file(QStringLiteral("teil.tvasm")), broken));
  ASSERT_TRUE(setModified(broken, written.addSecs(20)));
  // The new stamp replaces the cached failure, and its message is cleared along with it.
  EXPECT_EQ(loadComponent(broken, &message).size(), 2u);
  EXPECT_TRUE(message.isEmpty());
}

TEST(ComponentLoading, SelfReferencingAssemblyIsRefusedAtItsFirstRepetition) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("selbst.tvasm"));
  ASSERT_TRUE(writeAssembly(path, {fileComponent(1, QStringLiteral("Selbst"), QStringLiteral("selbst.tvasm")),
                                   embeddedComponent(2, QStringLiteral("Kern"), box(0, 0, 0, 1, 1, 1))}));
  Document doc;
  // Loading gives the document its folder, which the relative reference to its own file needs to
  // be found.
  ASSERT_TRUE(doc.loadDocument(path));
  ASSERT_NO_THROW(doc.recompute());
  // The one nested load delivers its "Kern"; its own reference to the file
  // being loaded is refused, and the document's own "Kern" comes on top.
  EXPECT_EQ(doc.finalState.bodies.size(), 2u);
  // The refusal inside the nested copy does not reach this component, because that load still
  // delivered a body.
  EXPECT_TRUE(doc.components[0].error.isEmpty());

  // The load cached its result, so the next recompute reads the file no more.
  doc.recompute();
  EXPECT_EQ(doc.finalState.bodies.size(), 2u);

  // Without geometry of its own, the refusal deep down leaves nothing to show.
  const QString bare = dir.file(QStringLiteral("bar.tvasm"));
  ASSERT_TRUE(writeAssembly(bare, {fileComponent(1, QStringLiteral("Selbst"), QStringLiteral("bar.tvasm"))}));
  QString message;
  EXPECT_TRUE(loadComponent(bare, &message).empty());
  // With no body to deliver, the load fails and passes on the inner component's error, with that
  // component's name in front.
  EXPECT_EQ(message, QStringLiteral("Komponente „Selbst“ – Baugruppe verweist zu tief auf sich selbst"));
}

// What the copies of a self-referencing assembly meet: each copy loads one
// fresh file while its features are built, just before it loads its
// components; no fresh file is refused, only the copy's reference to itself.
TEST(ComponentLoading, CopiesOfASelfReferencingAssemblyLoadTheirOwnFiles) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("tief.tvasm"));
  {
    Document doc;
    // The feature is what runs the probe: each copy of the document that is recomputed builds its
    // box and so calls the replaced executor once.
    doc.addFeature(QStringLiteral("box"), {}, -1);
    doc.components = {fileComponent(1, QStringLiteral("Selbst"), QStringLiteral("tief.tvasm"))};
    ASSERT_TRUE(doc.saveDocument(path));
  }
  QStringList messages;
  // Stands in for the box executor while this object lives, so it has to outlast the recompute. It
  // makes no body, which leaves the nested copy without geometry. The file name counts up with the
  // messages, so that no load is answered from the cache.
  const tvk::test::ExecutorOverride probe(QStringLiteral("box"), [&](ExecContext&) {
    const QString fresh = dir.file(QStringLiteral("probe%1.brep").arg(messages.size()));
    BRepTools::Write(box(0, 0, 0, 1, 1, 1), fresh.toLocal8Bit().constData());
    QString message = QStringLiteral("alt");
    loadComponent(fresh, &message);
    messages << message;
  });
  Document doc;
  ASSERT_TRUE(doc.loadDocument(path));
  ASSERT_NO_THROW(doc.recompute());
  // The document itself and its one nested copy build their box once each.
  EXPECT_EQ(messages, QStringList(2, QString()));
  EXPECT_EQ(doc.components[0].error,
            QStringLiteral("Komponente „Selbst“ – Baugruppe verweist zu tief auf sich selbst"));
}

TEST(ComponentLoading, ConcurrentLoadsShareTheCaches) {
  TempDir dir;
  std::vector<QString> paths;
  for (int i = 0; i < 4; ++i) {
    paths.push_back(dir.file(QStringLiteral("teil%1.tvasm").arg(i)));
    // The heights differ from file to file and from blob to blob, so that none of them can share
    // an entry with another.
    ASSERT_TRUE(
        writeAssembly(paths.back(), {embeddedComponent(1, QStringLiteral("A"), box(0, 0, 0, 1, 1, 1 + i)),
                                     embeddedComponent(2, QStringLiteral("B"), box(0, 0, 0, 2, 1, 1 + i))}));
  }
  std::vector<QString> blobs;
  for (int i = 0; i < 16; ++i) blobs.push_back(tvk::io::shapeToBlob(box(0, 0, 0, 1, 1, 10 + i)));

  // The seed shifts the order, so the threads start on different entries: files 0, 1, 2, 3 against
  // 1, 2, 3, 0. Steps of 7 through the 16 blobs still reach each one once, as 7 and 16 have no
  // common factor. Touching leaves the content alone, so a load before or after it must give the
  // same names.
  const auto work = [&](int seed, int* failures) {
    OSD::SetSignal(false);
    for (int round = 0; round < 8; ++round) {
      for (size_t i = 0; i < paths.size(); ++i) {
        const auto shapes = loadComponent(paths[(i + size_t(seed)) % paths.size()], nullptr);
        if (namesOf(shapes) != QStringList{"A", "B"}) ++*failures;
      }
      for (size_t i = 0; i < blobs.size(); ++i)
        if (embeddedShape(blobs[(i * 7 + size_t(seed)) % blobs.size()]).IsNull()) ++*failures;
      // A touched file is loaded again while the other thread reads it.
      if (seed == 0)
        setModified(paths[size_t(round) % paths.size()], QDateTime::currentDateTime().addSecs(round));
    }
  };
  // Each thread writes to its own counter and both are read after the joins, so the counting needs
  // no lock and the expectations run on the test's thread.
  int failures[2] = {0, 0};
  std::thread first(work, 0, &failures[0]);
  std::thread second(work, 1, &failures[1]);
  first.join();
  second.join();
  EXPECT_EQ(failures[0], 0);
  EXPECT_EQ(failures[1], 0);
}
