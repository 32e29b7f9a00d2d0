// Components and mates: placements, their JSON forms, the mate labels, and
// the parts list of parts and assemblies.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <map>

#include "model/ComponentFolder.h"
#include "model/Document.h"
#include "model/MaterialLibrary.h"

using namespace tvk::model;

namespace {

// Text that is no JSON object gives an empty object, so a typing error in a case would look like
// missing keys.
QJsonObject parse(const char* json) {
  return QJsonDocument::fromJson(json).object();
}

// A JSON document holds an array or an object, not a bare value, so the value is wrapped in an
// array and the outer brackets are cut off again: [1,0] is written as [[1,0]] and comes back as
// [1,0].
QString compact(const QJsonValue& value) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The stored matrix runs row by row from 0, while gp_Trsf counts rows and columns from 1. Row 1,
// column 3 here is m[7], the shift along y, and is compared with Value(2, 4).
void expectMatrix(const gp_Trsf& t, const std::array<double, 12>& m, double tolerance = 1e-12) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(t.Value(r + 1, c + 1), m[size_t(4 * r + c)], tolerance) << "row " << r << " column " << c;
}

// Puts the body straight into the final state, without a feature or a shape. The tests that use it
// must not recompute, or the body would be lost.
void addBody(Document& doc, int id, const char* name) {
  Body body;
  body.id = id;
  body.name = QString::fromUtf8(name);
  doc.finalState.bodies[id] = body;
}

}  // namespace

TEST(ComponentPlacement, StoredMatrixBecomesARigidTransformation) {
  struct Case {
    const char* what;
    std::array<double, 12> stored;
    std::array<double, 12> rigid;  // the 3 × 4 matrix of the result, scale factor included
    bool reflection;
  };
  // Columns are the axes, the fourth is the shift. In the z case the first two are (0, 0, 1) and
  // (0, 0, 2) and span no plane, so the third axis becomes x, and the second is third × first =
  // (0, -1, 0). The stored third column (1, 0, 0) agrees. In the next case it is (-1, 0, 0), which
  // opposes the computed axis, so the third axis is turned and the result is a reflection. The
  // skewed column (1, 1, 0) loses its part along x and becomes (0, 1, 0).
  const Case cases[] = {
      {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}, false},
      {"scaled columns are normalised",
       {2, 0, 0, 5, 0, 3, 0, 6, 0, 0, 4, 7},
       {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7},
       false},
      {"zero first column is a pure translation",
       {0, 1, 0, 5, 0, 0, 0, 6, 0, 0, 1, 7},
       {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7},
       false},
      {"parallel columns along z take the x axis as reference",
       {0, 0, 1, 0, 0, 0, 0, 0, 1, 2, 0, 0},
       {0, 0, 1, 0, 0, -1, 0, 0, 1, 0, 0, 0},
       false},
      {"a negative third column keeps the reflection",
       {0, 0, -1, 0, 0, 0, 0, 0, 1, 2, 0, 0},
       {0, 0, -1, 0, 0, -1, 0, 0, 1, 0, 0, 0},
       true},
      {"parallel columns along x take the z axis as reference",
       {1, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
       false},
      {"a skewed second column is made orthogonal",
       {1, 1, 0, 1, 0, 1, 0, 2, 0, 0, 5, 3},
       {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Component comp;
    comp.m = c.stored;
    const gp_Trsf t = comp.trsf();
    expectMatrix(t, c.rigid);
    // A reflection must survive as a negative transformation, so that whoever places the component
    // can recognise it and refuse it.
    EXPECT_EQ(t.IsNegative(), c.reflection);
  }
}

TEST(ComponentPlacement, RigidTransformationsComeBackUnchanged) {
  gp_Trsf rotation;
  // The axis misses the origin, so the rotation has a shift of its own. In the product below the
  // rotation is applied first and the translation after it.
  rotation.SetRotation(gp_Ax1(gp_Pnt(3, -2, 7), gp_Dir(1, 2, 3)), 0.7);
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(10, 20, -30));
  const gp_Trsf placement = shift * rotation;

  Component comp;
  comp.setPlacement(placement);
  std::array<double, 12> expected;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) expected[size_t(4 * r + c)] = placement.Value(r + 1, c + 1);
  // Setting a placement copies the numbers without rounding, hence the exact comparison. Reading
  // it back makes the axes orthogonal again, so from here on a tolerance is needed, and a wider
  // one after the file has rounded each entry.
  EXPECT_EQ(comp.m, expected);
  expectMatrix(comp.trsf(), expected);

  // Through the file, rounded to nine decimals.
  expectMatrix(Component::fromJson(comp.toJson()).trsf(), expected, 2e-9);
}

TEST(ComponentJson, PlacementIsTakenOnlyFromTwelveItems) {
  const std::array<double, 12> identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // The count decides first: eleven or thirteen items give the identity, even where the first
  // twelve would make a valid placement. With twelve items each is read by itself, and one that is
  // no number counts as 0: the "5" is lost, the 6 stays.
  const struct {
    const char* json;
    std::array<double, 12> m;
  } cases[] = {
      {R"({"m": [1,0,0,0, 0,1,0,0, 0,0,1]})", identity},
      {R"({"m": [1,0,0,9, 0,1,0,9, 0,0,1,9, 9]})", identity},
      {R"({"m": "1,0,0"})", identity},
      {R"({})", identity},
      {R"({"m": [1,0,0,"5", 0,1,0,6, 0,0,1,null]})", {1, 0, 0, 0, 0, 1, 0, 6, 0, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(Component::fromJson(parse(c.json)).m, c.m);
  }
}

TEST(ComponentJson, WritesOptionalKeysOnlyWhenSetAndRoundsTheMatrix) {
  Component comp;
  comp.id = 7;
  comp.name = QStringLiteral("Welle:1");
  // Chosen around the ninth decimal: 1 + 6e-10 rounds up to 1.000000001, and ±3e-10 both become 0,
  // the negative one without a minus sign. The last entry ends in a 5 at the tenth decimal and is
  // rounded away from zero.
  comp.m = {1 + 6e-10, 3e-10, -3e-10, 0.5, 0, 1, 0, 0, 0, 0, 1, -12.3456789125};
  comp.error = QStringLiteral("nie gespeichert");
  const QJsonObject plain = comp.toJson();
  EXPECT_EQ(compact(plain.value(QStringLiteral("m"))),
            QStringLiteral("[1.000000001,0,0,0.5,0,1,0,0,0,0,1,-12.345678913]"));
  // The keys come out in alphabetical order. Path, embedded geometry and both flags are missing
  // because they are empty or false, and the error because it belongs to the running program, not
  // to the file.
  EXPECT_EQ(plain.keys(), (QStringList{"id", "m", "name"}));

  comp.path = QStringLiteral("teile/welle.tvpart");
  comp.embedded = QStringLiteral("QUJD");
  comp.grounded = comp.hidden = true;
  const QJsonObject full = comp.toJson();
  EXPECT_EQ(full.keys(), (QStringList{"embedded", "grounded", "hidden", "id", "m", "name", "path"}));
  EXPECT_EQ(full.value(QStringLiteral("grounded")), QJsonValue(true));

  const Component back = Component::fromJson(full);
  EXPECT_EQ(back.id, 7);
  EXPECT_EQ(back.name, comp.name);
  EXPECT_EQ(back.path, comp.path);
  EXPECT_EQ(back.embedded, comp.embedded);
  EXPECT_TRUE(back.grounded && back.hidden);
  EXPECT_TRUE(back.error.isEmpty());
  // The rounded value is what comes back, exactly, so the loss happens in writing and not again in
  // reading.
  EXPECT_EQ(back.m[0], 1.000000001);

  // Values of the wrong type are not converted: text is no id, a number no name, and neither 1 nor
  // "true" sets a flag. Each key falls back to its default by itself.
  const Component wrongTypes =
      Component::fromJson(parse(R"({"id": "3", "name": 4, "grounded": 1, "hidden": "true"})"));
  EXPECT_EQ(wrongTypes.id, 0);
  EXPECT_TRUE(wrongTypes.name.isEmpty());
  EXPECT_FALSE(wrongTypes.grounded || wrongTypes.hidden);
}

TEST(MateJson, ReadsDefaultsAndWritesFlagsOnlyWhenSet) {
  const Mate dflt;
  EXPECT_EQ(dflt.type, QStringLiteral("planar"));
  EXPECT_EQ(dflt.value, QStringLiteral("0"));

  // An empty object must read like a mate made in code, so both sources of defaults have to agree.
  const Mate empty = Mate::fromJson({});
  EXPECT_EQ(empty.id, 0);
  EXPECT_EQ(empty.type, QStringLiteral("planar"));
  EXPECT_EQ(empty.value, QStringLiteral("0"));
  EXPECT_EQ(empty.a.comp, 0);
  EXPECT_FALSE(empty.flip || empty.suppressed);

  // A mate's value is text, because it may hold an expression. A JSON number is therefore the
  // wrong type and gives way to the default "0" instead of becoming "5".
  EXPECT_EQ(Mate::fromJson(parse(R"({"value": 5})")).value, QStringLiteral("0"));
  EXPECT_EQ(Mate::fromJson(parse(R"({"type": 3})")).type, QStringLiteral("planar"));

  Mate mate;
  mate.id = 12;
  mate.name = QStringLiteral("Abstand");
  mate.type = QStringLiteral("flush");
  mate.a.comp = 3;
  mate.a.sig.kind = GeomSignature::Face;
  mate.a.sig.point = {1, 2, 3};
  mate.a.sig.direction = {0, 0, 1};
  mate.a.sig.size = 100;
  mate.b.comp = 4;
  mate.b.sig.kind = GeomSignature::Edge;
  // An expression with a parameter and a unit has to pass through the file as written, not as its
  // result.
  mate.value = QStringLiteral("Abstand + 2 mm");
  mate.error = QStringLiteral("nie gespeichert");
  const QJsonObject plain = mate.toJson();
  EXPECT_EQ(plain.keys(), (QStringList{"a", "b", "id", "name", "type", "value"}));
  EXPECT_EQ(plain.value(QStringLiteral("a")).toObject().keys(), (QStringList{"comp", "sig"}));

  mate.flip = mate.suppressed = true;
  const Mate back = Mate::fromJson(mate.toJson());
  // Comparing the JSON of both covers each key that is written. The checks after it make sure that
  // the values really reached the members, and that the error did not.
  EXPECT_EQ(back.toJson(), mate.toJson());
  EXPECT_TRUE(back.flip && back.suppressed);
  EXPECT_EQ(back.a.comp, 3);
  EXPECT_EQ(back.a.sig.point, mate.a.sig.point);
  EXPECT_EQ(back.b.sig.kind, GeomSignature::Edge);
  EXPECT_TRUE(back.error.isEmpty());
}

TEST(MateTypes, LabelsKnownKeysCaseSensitively) {
  // A key without a label comes back as it is, and so does a known key in other case. An unknown
  // type from a file thus stays readable in the list.
  const std::pair<const char*, const char*> cases[] = {
      {"planar", "Planar (gegenüber)"},
      {"flush", "Bündig (ausgerichtet)"},
      {"concentric", "Konzentrisch"},
      {"angle", "Winkel"},
      {"point", "Punkt deckungsgleich"},
      {"Planar", "Planar"},
      {"", ""},
      {"gear", "gear"},
  };
  for (const auto& [key, label] : cases)
    EXPECT_EQ(mateTypes(QString::fromUtf8(key)), QString::fromUtf8(label)) << key;
}

TEST(DocumentAssembly, FindsComponentsAndResolvesPaths) {
  Document doc;
  doc.components.resize(3);
  // Two components share the id 5, and the first in the list is the one found. The result points
  // into the vector, so it holds only until components are added or removed.
  doc.components[0].id = 4;
  doc.components[1].id = 5;
  doc.components[2].id = 5;
  EXPECT_EQ(doc.findComponent(5), &doc.components[1]);
  EXPECT_EQ(doc.findComponent(6), nullptr);

  // With no folder there is nothing to resolve against, and the relative path comes back as it is.
  EXPECT_EQ(doc.resolvePath(QStringLiteral("teile/a.tvpart")), QStringLiteral("teile/a.tvpart"));
  doc.folder = QStringLiteral("/home/k/projekt");
  EXPECT_EQ(doc.resolvePath(QStringLiteral("teile/a.tvpart")),
            QStringLiteral("/home/k/projekt/teile/a.tvpart"));
  // An absolute path is returned letter by letter, even with ".." in it. An empty path stays
  // empty, so that embedded geometry does not end up with the folder as its file.
  EXPECT_EQ(doc.resolvePath(QStringLiteral("/x/../b.step")), QStringLiteral("/x/../b.step"));
  EXPECT_EQ(doc.resolvePath(QString()), QString());
}

TEST(DocumentAssembly, MovingToAnotherFolderKeepsEveryComponentOnItsFile) {
  struct Case {
    const char* from;  // the document's folder before
    const char* path;
    const char* moved;  // seen from /p/b
  };
  // In the first case /p/a/teile/t.tvpart, seen from /p/b, is ../a/teile/t.tvpart. An absolute
  // path becomes relative as well, as the second case shows for a file below the new folder.
  const Case cases[] = {
      {"/p/a", "teile/t.tvpart", "../a/teile/t.tvpart"},
      {"/p/a", "/p/b/x/t.tvpart", "x/t.tvpart"},
      {"/p/a", "", ""},              // embedded geometry
      {"", "t.tvpart", "t.tvpart"},  // never saved: nothing to resolve against
  };
  const QString to = QStringLiteral("/p/b");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Document doc;
    doc.folder = QString::fromUtf8(c.from);
    doc.components.resize(1);
    doc.components[0].id = 1;
    doc.components[0].path = QString::fromUtf8(c.path);
    doc.components[0].embedded = doc.components[0].path.isEmpty() ? QStringLiteral("blob") : QString();
    // Taken before the move, as an undo state would have been: it still holds the old path.
    QJsonObject state = doc.toJson();

    moveToFolder(doc, to);
    EXPECT_EQ(doc.components[0].path, QString::fromUtf8(c.moved));
    EXPECT_EQ(doc.folder, to);
    // The stored state does not know which folder it came from, so the old one has to be passed
    // in. By now the document itself already has the new one.
    moveComponentPaths(state, QString::fromUtf8(c.from), to);
    EXPECT_EQ(state, doc.toJson()) << "an undo state moves as the document does";
  }
}

TEST(Bom, PartListsItsVisibleBodies) {
  Document doc;
  addBody(doc, 101, "Körper 1");
  addBody(doc, 102, "Körper 2");
  addBody(doc, 201, "Körper 3");
  // What counts is the value and not the entry: body 201 has an entry that says false and is
  // listed. A name given by the user replaces the one from the build.
  doc.hidden[102] = true;
  doc.hidden[201] = false;
  doc.bodyNames[201] = QStringLiteral("Deckel");
  doc.appearances[201].material = QStringLiteral("Aluminium");

  const std::vector<BomRow> rows = doc.bomRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].position, 1);
  EXPECT_EQ(rows[0].name, QStringLiteral("Körper 1"));
  EXPECT_EQ(rows[0].material, QStringLiteral("Stahl"));
  EXPECT_EQ(rows[0].quantity, 1);
  EXPECT_TRUE(rows[0].file.isEmpty());
  EXPECT_EQ(rows[0].bodyIds, std::vector<int>{101});
  // Positions number the listed rows, so the hidden body between the two leaves no gap.
  EXPECT_EQ(rows[1].position, 2);
  EXPECT_EQ(rows[1].name, QStringLiteral("Deckel"));
  EXPECT_EQ(rows[1].material, QStringLiteral("Aluminium"));

  doc.hidden[101] = doc.hidden[201] = true;
  EXPECT_TRUE(doc.bomRows().empty());
}

// A title block names one material only where the visible bodies share it:
// an aluminium bracket with a steel shaft is not "Werkstoff: Aluminium".
TEST(Bom, TitleBlockNamesTheMaterialOnlyWhereTheBodiesShareIt) {
  // Bodies are compared by the material they end up with, so a body without an entry counts as
  // Stahl and agrees with a named one. Hidden bodies take no part, unless all are hidden; then the
  // first body decides.
  const struct {
    const char* what;
    std::vector<const char*> materials;  // by body; empty: the default, Stahl
    std::vector<bool> hidden;
    const char* expected;
  } cases[] = {
      {"no bodies", {}, {}, ""},
      {"one body", {"Aluminium"}, {false}, "Aluminium"},
      {"two of one material", {"Aluminium", "Aluminium"}, {false, false}, "Aluminium"},
      {"aluminium bracket, steel shaft", {"Aluminium", "Stahl"}, {false, false}, "siehe Stückliste"},
      {"default and named steel", {"", "Stahl"}, {false, false}, "Stahl"},
      {"the other material hidden", {"Aluminium", "Stahl"}, {false, true}, "Aluminium"},
      {"all hidden: the first body's", {"Messing", "Stahl"}, {true, true}, "Messing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc;
    for (size_t i = 0; i < c.materials.size(); ++i) {
      // Ids as placed components have them: the first body of component 1, of component 2 and so
      // on.
      const int id = 100001000 + 1000 * int(i);
      addBody(doc, id, "Teil");
      // The empty name makes no entry, which is how a body comes to the default material.
      if (*c.materials[i]) doc.appearances[id].material = QString::fromUtf8(c.materials[i]);
      doc.hidden[id] = c.hidden[i];
    }
    EXPECT_EQ(titleMaterial(doc), QString::fromUtf8(c.expected));
  }
}

TEST(Bom, AssemblyGroupsComponentsByFileAndEmbeddedOnesByName) {
  Document doc;
  // Paths are stored as given. The document has no folder, so a relative and an absolute path to a
  // file of the same name remain two different files.
  auto add = [&](int id, const char* name, const char* path) {
    Component c;
    c.id = id;
    c.name = QString::fromUtf8(name);
    c.path = QString::fromUtf8(path);
    doc.components.push_back(c);
  };
  add(1, "Welle:1", "teile/Welle.tvpart");
  add(2, "Block:1", "");
  add(3, "Welle:2", "teile/Welle.tvpart");
  add(4, "Block:2", "");
  add(5, "Welle:3", "/abs/teile/Welle.tvpart");
  add(6, "Lager", "Lager.step");
  doc.components.back().hidden = true;
  addBody(doc, 7, "Feature-Körper");  // the assembly's own bodies follow the components
  addBody(doc, 8, "Versteckt");
  doc.hidden[8] = true;
  // Bodies are matched to components by their ids alone: 100003000 and 100003001 both belong to
  // component 3.
  addBody(doc, 100001000, "Welle:1");
  addBody(doc, 100003000, "Welle:2 / a");
  addBody(doc, 100003001, "Welle:2 / b");
  addBody(doc, 100002000, "Block:1");
  doc.appearances[100003000].material = QStringLiteral("Messing");
  doc.appearances[100003001].material = QStringLiteral("Kupfer");
  doc.appearances[100002000].material = QStringLiteral("Holz");

  const std::vector<BomRow> rows = doc.bomRows();
  ASSERT_EQ(rows.size(), 6u);
  const struct {
    const char* name;
    const char* file;
    int quantity;
    std::vector<int> bodies;
    const char* material;
  } expected[] = {
      {"Welle", "Welle.tvpart", 2, {100001000, 100003000, 100003001}, "Stahl"},
      {"Block", "(eingebettet)", 1, {100002000}, "Holz"},
      {"Block", "(eingebettet)", 1, {}, ""},
      {"Welle", "Welle.tvpart", 1, {}, ""},
      {"Lager", "Lager.step", 1, {}, ""},
      {"Feature-Körper", "", 1, {7}, "Stahl"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].position, int(i) + 1);
    EXPECT_EQ(rows[i].name, QString::fromUtf8(expected[i].name));
    EXPECT_EQ(rows[i].file, QString::fromUtf8(expected[i].file));
    EXPECT_EQ(rows[i].quantity, expected[i].quantity);
    EXPECT_EQ(rows[i].bodyIds, expected[i].bodies);
    EXPECT_EQ(rows[i].material, QString::fromUtf8(expected[i].material));
  }
}

// A part with bodies of its own and components of two files: every shown
// body stands in exactly one row, the part's own after the components, so
// that the components keep the positions they had without them.
TEST(Bom, EveryShownBodyInExactlyOneRow) {
  const auto component = [](Document& doc, int id, const char* name, const char* path) {
    Component c;
    c.id = id;
    c.name = QString::fromUtf8(name);
    c.path = QString::fromUtf8(path);
    doc.components.push_back(c);
  };
  const struct {
    const char* what;
    bool own;
    bool components;
    // Components of one file are gathered at the place of the first: stahl has the ids 4 and 6
    // with welle between them, yet comes first with quantity 2. The hidden Hilfskörper appears in
    // none of the lists.
    QStringList rows;  // "name|file|material|quantity"
  } cases[] = {
      {"part alone", true, false, {"Winkel||Aluminium|1", "Lasche||Stahl|1"}},
      {"components alone", false, true, {"stahl|stahl.tvpart|Stahl|2", "welle|welle.tvpart|Messing|1"}},
      {"part with components",
       true,
       true,
       {"stahl|stahl.tvpart|Stahl|2", "welle|welle.tvpart|Messing|1", "Winkel||Aluminium|1",
        "Lasche||Stahl|1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Document doc;
    if (c.own) {
      addBody(doc, 1, "Winkel");
      addBody(doc, 2, "Lasche");
      addBody(doc, 3, "Hilfskörper");
      doc.appearances[1].material = QStringLiteral("Aluminium");
      doc.hidden[3] = true;
    }
    if (c.components) {
      component(doc, 4, "stahl:1", "stahl.tvpart");
      component(doc, 5, "welle:1", "teile/welle.tvpart");
      component(doc, 6, "stahl:2", "stahl.tvpart");
      addBody(doc, 100004000, "stahl:1");
      addBody(doc, 100005000, "welle:1 / a");
      addBody(doc, 100005001, "welle:1 / b");
      addBody(doc, 100006000, "stahl:2");
      // The second body of welle stays at the default steel. The row shows the material of the
      // first.
      doc.appearances[100005000].material = QStringLiteral("Messing");
    }
    const std::vector<BomRow> rows = doc.bomRows();
    QStringList texts;
    // Counts how often a body is listed. A body that no row names is created here with 0 when it
    // is looked up below, which is what a hidden body must have.
    std::map<int, int> rowsOfBody;
    for (const BomRow& row : rows) {
      texts << QStringList{row.name, row.file, row.material, QString::number(row.quantity)}.join('|');
      // The text has just been added, so the size of the list is the position expected, counted
      // from 1.
      EXPECT_EQ(row.position, int(texts.size()));
      for (const int id : row.bodyIds) ++rowsOfBody[id];
    }
    EXPECT_EQ(texts, c.rows);
    for (const auto& [id, body] : doc.finalState.bodies)
      EXPECT_EQ(rowsOfBody[id], doc.hidden[id] ? 0 : 1) << id;
  }
}

// A component whose file did not load keeps its row, which says that its
// material is unknown and why; hidden components are left out by the user
// and are not named.
TEST(Bom, ComponentThatDidNotLoadIsNamed) {
  Document doc;
  Component platte;
  platte.id = 1;
  platte.name = QStringLiteral("platte:1");
  platte.path = QStringLiteral("platte.tvpart");
  // Copied in a chain, so lager takes over the error of welle too. It is the hidden flag that
  // keeps it out of the list of failures.
  Component welle = platte;
  welle.id = 2;
  welle.name = QStringLiteral("welle:1");
  welle.path = QStringLiteral("welle.tvpart");
  welle.error = QStringLiteral("Datei nicht gefunden: welle.tvpart");
  Component lager = welle;
  lager.id = 3;
  lager.name = QStringLiteral("lager:1");
  lager.path = QStringLiteral("lager.tvpart");
  lager.hidden = true;
  doc.components = {platte, welle, lager};
  addBody(doc, 100001000, "platte:1");
  doc.appearances[100001000].material = QStringLiteral("Aluminium");

  // One entry per component, with the name as stored and its suffix, then the reason in brackets.
  EXPECT_EQ(doc.componentsLeftOut(), QStringList{"welle:1 (Datei nicht gefunden: welle.tvpart)"});
  const std::vector<BomRow> rows = doc.bomRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].material, QStringLiteral("Aluminium"));
  EXPECT_TRUE(rows[0].leftOut.isEmpty());
  // The row of a failed component says "unbekannt", while the hidden one has no material at all,
  // so the two can be told apart.
  EXPECT_EQ(rows[1].material, QStringLiteral("unbekannt"));
  EXPECT_EQ(rows[1].leftOut, QStringList{"Datei nicht gefunden: welle.tvpart"});
  EXPECT_TRUE(rows[2].material.isEmpty());
  EXPECT_TRUE(rows[2].leftOut.isEmpty());
  // One material for the title block would be a guess.
  EXPECT_EQ(titleMaterial(doc), QStringLiteral("siehe Stückliste"));

  // Only the error is cleared and no body is added. The lists go by the error and not by missing
  // bodies, so welle no longer counts as left out and the one visible body decides the title block
  // again.
  doc.components[1].error.clear();
  EXPECT_TRUE(doc.componentsLeftOut().isEmpty());
  EXPECT_EQ(titleMaterial(doc), QStringLiteral("Aluminium"));
}

TEST(Bom, ComponentNamesLoseTheirPartSuffixes) {
  // The folder and the number after the colon go first. A suffix is then removed whatever its
  // case, and an unknown one such as ".x" stays. The order of two suffixes matters:
  // "Teil.step.par" loses ".par" and then ".step", but "Teil.par.step" loses just ".step" and
  // keeps ".par".
  const std::pair<const char*, const char*> cases[] = {
      {"Teil.step.par", "Teil"},          {"Teil.par.step", "Teil.par"},    {"Gehäuse.STEP", "Gehäuse"},
      {"Welle.tvpart:3", "Welle"},        {"Rahmen.asm:1", "Rahmen"},       {"a/b/Lager.stp", "Lager"},
      {"Schraube M6.x", "Schraube M6.x"}, {"Blech.psm.tvasm", "Blech.psm"},
  };
  for (const auto& [name, listed] : cases) {
    Document doc;
    // A component without path, geometry or error still gets its row, so the listed name can be
    // checked without loading anything.
    Component c;
    c.name = QString::fromUtf8(name);
    doc.components.push_back(c);
    const std::vector<BomRow> rows = doc.bomRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QString::fromUtf8(listed)) << name;
  }
}
