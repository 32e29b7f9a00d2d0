// Statements of the macro language on a document: parameters, features,
// recompute, variants, files and messages, and their failures.
#include <QDir>

#include "tests/model/MacroFixture.h"

using namespace tvk::model;
using tvk::test::ExecutorOverride;
using tvk::test::MacroTest;

namespace {

QJsonObject variant(const char* name, const QJsonObject& values) {
  return {{"name", QString::fromUtf8(name)}, {"values", values}};
}

}  // namespace

TEST_F(MacroTest, MessagesExpandPlaceholdersAndDropDoubleQuotes) {
  ASSERT_TRUE(
      run(QStringLiteral("parameter L = 10/3\n"
                         "meldung \"Wert {L*2} und {nix}\"\n"
                         "print \"a # b\" # c 'd'\r\n"
                         "ECHO\n"
                         "Meldung    mehr   Raum   \n")))
      << error.toStdString();
  EXPECT_EQ(log, (QStringList{"Wert 6,667 und {nix}", "a # b # c 'd'", "ECHO", "mehr   Raum"}));
  EXPECT_EQ(parameter("L")->comment, QStringLiteral("Makro"));
  EXPECT_EQ(parameter("L")->unit, QStringLiteral("mm"));

  // Without a log a message does nothing and does not fail.
  QString e = QStringLiteral("unverändert");
  int l = -7;
  EXPECT_TRUE(runMacro(doc, QStringLiteral("meldung x"), nullptr, &e, &l));
  EXPECT_EQ(e, QStringLiteral("unverändert"));
  EXPECT_EQ(l, -7);
}

TEST_F(MacroTest, ParameterStatementsChangeOnlyTheExpressionOfTheFirstOfTheName) {
  doc.parameters.push_back({"B", "1", "deg", "mein Kommentar", 0, {}});
  doc.parameters.push_back({"B", "2", "mm", {}, 0, {}});
  ASSERT_TRUE(run(QStringLiteral("param B = 3 * 4\nparameter b = B + 1"))) << error.toStdString();
  ASSERT_EQ(parameterNames(), (QStringList{"B", "B", "b"}));
  EXPECT_EQ(doc.parameters[0].expr, QStringLiteral("3 * 4"));
  EXPECT_EQ(doc.parameters[0].unit, QStringLiteral("deg"));
  EXPECT_EQ(doc.parameters[0].comment, QStringLiteral("mein Kommentar"));
  EXPECT_EQ(doc.parameters[1].expr, QStringLiteral("2"));
  EXPECT_DOUBLE_EQ(doc.parameters[2].value, 13);  // recomputed at once
}

TEST_F(MacroTest, FailuresNameTheLineAndTheReason) {
  struct Case {
    const char* text;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"parameter a = 1\n\nberechnen", 3, "Unbekannter Befehl „berechnen“"},
      {"# Kopf\nneu", 2, "Unbekannter Befehl „neu“"},
      {"{", 1, "Unbekannter Befehl „{“"},
      {"\"\"", 1, "Unbekannter Befehl „“"},
      {"parameter L", 1, "parameter NAME = AUSDRUCK"},
      {"parameter = 5", 1, "parameter NAME = AUSDRUCK"},
      {"parameter L =  ", 1, "parameter NAME = AUSDRUCK"},
      {"parameter L = nix + 1", 1, "L: Unbekannter Name „nix“"},
      {"feature Würfel", 1, "Unbekanntes Feature „Würfel“"},
      {"feature", 1, "Unbekanntes Feature „“"},
      {"feature Quader Länge", 1, "Angabe „Länge“: schlüssel=wert"},
      {"feature Quader Farbe=rot", 1, "„Quader“ hat kein Feld „Farbe“"},
      {"feature Quader json=[1]", 1, "json: kein JSON-Objekt"},
      {"variante 1", 1, "Variante „1“ gibt es nicht"},
      {"variante", 1, "Variante „“ gibt es nicht"},
      {"exportiere", 1, "Dateiname fehlt"},
      {"speichere \"\"", 1, "Dateiname fehlt"},
      {"öffne", 1, "Dateiname fehlt"},
      {"open a.tvpart", 1, "Befehl hier nicht verfügbar"},
      {"für i = 1 bis 3", 1, "Schleife braucht „{“ am Zeilenende"},
      {"meldung a\nfür i = 1 bis 3 {\nmeldung b", 2, "Schließende „}“ fehlt"},
      {"für i von 1 bis 5 schritt 0 {\n}", 1, "Schleife: für i von 1 bis 5 { … }"},
      {"für i = 1 zu 5 {\n}", 1, "Schleife: für i von 1 bis 5 { … }"},
      {"for i = 1 to x {\n}", 1, "Schleife: für i von 1 bis 5 { … }"},
      {"for i = {\n}", 1, "Schleife: für i von 1 bis 5 { … }"},
      {"for 3 = 1 to 2 {\n}", 1, "Schleife: für i von 1 bis 5 { … }"},
      {"repeat i = 1 to 20000 {\n}", 1, "Schleife zu lang"},
  };
  for (const Case& c : cases) {
    tvk::model::Document fresh;
    QString e;
    int l = 0;
    EXPECT_FALSE(runMacro(fresh, QString::fromUtf8(c.text), &host, &e, &l)) << c.text;
    EXPECT_EQ(l, c.line) << c.text;
    EXPECT_EQ(e, QString::fromUtf8(c.message)) << c.text;
  }
}

TEST_F(MacroTest, BadJsonNamesTheParsersReason) {
  EXPECT_FALSE(run(QStringLiteral("feature Quader json='{\"a\":'")));
  EXPECT_TRUE(error.startsWith(QStringLiteral("json: "))) << error.toStdString();
  EXPECT_GT(error.size(), 6);
  EXPECT_TRUE(doc.features.empty());
}

TEST_F(MacroTest, RecomputeKeywordsAndFailingFeatures) {
  for (const char* text : {"neu berechnen", "Neu Berechnen jetzt", "Berechne", "RECOMPUTE"})
    EXPECT_TRUE(run(QString::fromUtf8(text))) << text << error.toStdString();
  doc.addFeature(QStringLiteral("foo"), {}, -1);
  doc.addFeature(QStringLiteral("bar"), {}, -1);
  // The message names each failing feature with its own message.
  const auto named = [&](std::size_t i) {
    return QStringLiteral("„%1“: %2").arg(doc.features[i]->name, doc.features[i]->error);
  };
  EXPECT_FALSE(run(QStringLiteral("recompute")));
  ASSERT_FALSE(doc.features[1]->error.isEmpty());
  EXPECT_EQ(error, QStringLiteral("2 Feature(s) mit Fehlern – %1; %2").arg(named(0), named(1)));
  doc.features[0]->suppressed = true;
  EXPECT_FALSE(run(QStringLiteral("recompute")));
  EXPECT_EQ(error, QStringLiteral("1 Feature(s) mit Fehlern – %1").arg(named(1)));
}

TEST_F(MacroTest, NewFeaturesGoToTheRollbackPositionAndAreBuilt) {
  ExecutorOverride box(QStringLiteral("box"), tvk::test::buildTestBox);
  doc.addFeature(QStringLiteral("box"), {}, -1);
  doc.addFeature(QStringLiteral("box"), {}, -1);
  doc.rollback = 1;
  ASSERT_TRUE(run(QStringLiteral("feature Quader Länge=7"))) << error.toStdString();
  ASSERT_EQ(doc.features.size(), 3u);
  EXPECT_EQ(doc.features[1]->params.value("length"), QJsonValue("7"));
  EXPECT_EQ(doc.rollback, 2);
  QList<int> owners;
  for (const auto& [id, body] : doc.finalState.bodies) owners << body.owner;
  EXPECT_EQ(owners, (QList<int>{doc.features[0]->id, doc.features[1]->id}));
}

TEST_F(MacroTest, FeaturesTakeTypesAndFieldsByKeyOrLabel) {
  ExecutorOverride box(QStringLiteral("box"), tvk::test::buildTestBox);
  ASSERT_TRUE(
      run(QStringLiteral("parameter Breite = 40\n"
                         "parameter Dicke = 8 mm\n"
                         "feature Quader Länge=Breite Breite=Breite Höhe=Dicke\n"
                         "element BOX hoehe=\"2 * Dicke\" MitteX=5 length=Breite\n"
                         "speichere \"t.tvpart\"")))
      << error.toStdString();
  EXPECT_EQ(log, QStringList{"✓ t.tvpart"});
  ASSERT_EQ(doc.finalState.bodies.size(), 2u);

  const QJsonObject file = QJsonDocument::fromJson(tvk::test::readAll(dir.file("t.tvpart"))).object();
  const QJsonArray features = file.value("features").toArray();
  ASSERT_EQ(features.size(), 2);
  const QJsonObject first = features[0].toObject();
  EXPECT_EQ(first.value("type").toString(), QStringLiteral("box"));
  EXPECT_EQ(first.value("name").toString(), QStringLiteral("Quader1"));
  const QJsonObject p1 = first.value("params").toObject();
  EXPECT_EQ(p1.value("length"), QJsonValue("Breite"));
  EXPECT_EQ(p1.value("width"), QJsonValue("Breite"));
  EXPECT_EQ(p1.value("height"), QJsonValue("Dicke"));
  EXPECT_EQ(p1.value("op"), QJsonValue("new"));  // defaults stay
  const QJsonObject p2 = features[1].toObject().value("params").toObject();
  EXPECT_EQ(p2.value("height"), QJsonValue("2 * Dicke"));
  EXPECT_EQ(p2.value("x"), QJsonValue("5"));
  EXPECT_EQ(p2.value("width"), QJsonValue("30 mm"));
}

TEST_F(MacroTest, TypesMatchTheirLabelWithoutBlanksAndHyphens) {
  const std::pair<const char*, const char*> cases[] = {
      {"Blech-Grundplatte", "sheet_base"},     {"BlechGrundplatte", "sheet_base"},
      {"musterentlangpfad", "pattern_path"},   {"Flaechenloeschen", "delete_faces"},
      {"\"Flächen löschen\"", "delete_faces"}, {"delete_faces", "delete_faces"},
  };
  for (const auto& [word, key] : cases) {
    run(QStringLiteral("feature ") + QString::fromUtf8(word));
    ASSERT_FALSE(doc.features.empty()) << word << error.toStdString();
    EXPECT_EQ(doc.features.back()->type, QString::fromUtf8(key)) << word;
  }
}

TEST_F(MacroTest, FieldValuesAreConvertedByTheirKind) {
  // Bodies fields read the current model state.
  Body b;
  b.id = 301;
  doc.finalState.bodies[b.id] = b;
  b.id = 105;
  doc.finalState.bodies[b.id] = b;

  struct Case {
    const char* line;
    const char* key;
    QJsonValue value;
  };
  const Case cases[] = {
      {"feature move KopieErstellen=Nein", "copy", false},
      {"feature move copy=JA", "copy", true},
      {"feature move copy=Wahr", "copy", true},
      {"feature move copy=1", "copy", true},
      {"feature move copy=yes", "copy", true},
      {"feature move copy=true", "copy", true},
      {"feature move copy=2", "copy", false},
      {"feature scale Art=\"Je Achse\"", "mode", "axes"},
      {"feature scale mode=UNIFORM", "mode", "uniform"},
      {"feature scale mode=schief", "mode", "schief"},
      {"feature lattice Zelle=\"raumzentriert (bcc)\"", "type", "bcc"},
      {"feature scale Körper=alle", "bodies", QJsonArray{105, 301}},
      {"feature scale bodies=ALL", "bodies", QJsonArray{105, 301}},
      {"feature scale bodies=Quader1", "bodies", QJsonArray{301}},
      {"feature box Ebene=XZ", "plane", QJsonObject{{"kind", "origin"}, {"id", -2}}},
      {"feature box plane=yz", "plane", QJsonObject{{"kind", "origin"}, {"id", -3}}},
      {"feature box plane=XY", "plane", QJsonObject{{"kind", "origin"}, {"id", -1}}},
      {"feature box plane=Decke", "plane", QJsonObject{{"kind", "origin"}, {"id", -1}}},
      {"feature box Länge=\"20 mm\"", "length", "20 mm"},
      {"feature box Länge=1 Länge=2", "length", "2"},
      {"feature box json='{\"length\":\"7\",\"a\":\"x y\"}' Länge=9", "length", "9"},
      {"feature box Länge=9 json='{\"length\":\"7\",\"a\":\"x y\"}'", "length", "7"},
      {"feature box json='{\"a\":\"x y\",\"n\":[1,{\"b\":null}]}'", "n",
       QJsonArray{1, QJsonObject{{"b", QJsonValue()}}}},
      {"feature box json='{\"a\":\"x y\"}'", "a", "x y"},
  };
  for (const Case& c : cases) {
    const size_t before = doc.features.size();
    run(QString::fromUtf8(c.line));  // the builders may not exist yet; the feature stays all the same
    ASSERT_EQ(doc.features.size(), before + 1) << c.line << " " << error.toStdString();
    // Recompute cleared the state; put the bodies back for the next case.
    doc.finalState.bodies[301] = Body{};
    doc.finalState.bodies[105] = Body{};
    EXPECT_EQ(doc.features.back()->params.value(QString::fromUtf8(c.key)), c.value) << c.line;
  }

  Document empty;
  runMacro(empty, QStringLiteral("feature scale Körper=Quader1"), &host, nullptr, nullptr);
  EXPECT_EQ(empty.features.back()->params.value("bodies"), QJsonArray{});
}

TEST_F(MacroTest, AFeatureThatFailsStaysAndNamesItsError) {
  ExecutorOverride box(QStringLiteral("box"), tvk::test::buildTestBox);
  EXPECT_FALSE(run(QStringLiteral("feature Quader Länge=nix\nmeldung nie")));
  ASSERT_EQ(doc.features.size(), 1u);
  EXPECT_FALSE(doc.features[0]->error.isEmpty());
  EXPECT_EQ(error, QStringLiteral("Quader: ") + doc.features[0]->error);
  EXPECT_EQ(line, 1);
  EXPECT_TRUE(log.isEmpty());
}

TEST_F(MacroTest, VariantsByNameOrNumber) {
  doc.parameters.push_back({"L", "1", "mm", {}, 0, {}});
  doc.variants = QJsonArray{variant("Klein", {{"L", "10"}}), variant("Groß", {{"L", "20"}}),
                            variant("kaputt", {{"L", "1 +"}})};
  ASSERT_TRUE(run(QStringLiteral("variante klein\nmeldung {L}\nVariant 2\nmeldung {L}")))
      << error.toStdString();
  EXPECT_EQ(log, (QStringList{"10", "20"}));
  EXPECT_EQ(doc.parameters[0].expr, QStringLiteral("20"));

  EXPECT_FALSE(run(QStringLiteral("variante 4")));
  EXPECT_EQ(error, QStringLiteral("Variante „4“ gibt es nicht"));
  EXPECT_FALSE(run(QStringLiteral("variante 3")));
  EXPECT_TRUE(error.startsWith(QStringLiteral("L: "))) << error.toStdString();
  EXPECT_EQ(doc.parameters[0].expr, QStringLiteral("1 +"));  // values stay set
}

TEST_F(MacroTest, ExportsLandInTheMacroFolderAndFailWithTheWritersMessage) {
  ExecutorOverride box(QStringLiteral("box"), tvk::test::buildTestBox);
  QStringList paths;
  host.exportFile = [&](const QString& path, QString* e) {
    paths << path;
    if (doc.finalState.bodies.empty()) {
      *e = QStringLiteral("keine Körper");
      return false;
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("ISO-10303-21;") > 0;
  };

  EXPECT_FALSE(run(QStringLiteral("parameter L = 10/3\nexportiere \"p_{L}.step\"")));
  EXPECT_EQ(error, QStringLiteral("p_3,333.step: keine Körper"));
  EXPECT_EQ(line, 2);

  log.clear();
  const tvk::test::TempDir elsewhere;
  const QString absolute = elsewhere.path() + "/{L}.step";
  ASSERT_TRUE(run(QStringLiteral("feature Quader Länge=L\nexport \"p_{L}.step\"\nexport ") + absolute))
      << error.toStdString();
  EXPECT_EQ(log, (QStringList{"✓ p_3,333.step", "✓ 3,333.step"}));
  EXPECT_TRUE(QFile::exists(dir.file("p_3,333.step")));
  EXPECT_TRUE(QFile::exists(elsewhere.file("3,333.step")));
  EXPECT_EQ(paths, (QStringList{dir.path() + "/p_3,333.step", dir.path() + "/p_3,333.step",
                                elsewhere.path() + "/3,333.step"}));
}

TEST_F(MacroTest, OpenLoadsAFileOnWhichTheFollowingStatementsAct) {
  Document other;
  other.parameters.push_back({"W", "5", "mm", {}, 0, {}});
  ASSERT_TRUE(QDir().mkpath(dir.file("sub")));
  ASSERT_TRUE(other.saveDocument(dir.file("sub/a.tvpart")));
  host.open = [this](const QString& path, QString* e) {
    if (!doc.loadDocument(path, e)) return false;
    doc.recompute();
    return true;
  };
  ASSERT_TRUE(run(QStringLiteral("parameter X = 1\nöffne \"sub/a.tvpart\"\nmeldung \"{W} {X}\"")))
      << error.toStdString();
  EXPECT_EQ(log, (QStringList{"✓ a.tvpart", "5 {X}"}));

  EXPECT_FALSE(run(QStringLiteral("open fehlt.tvpart")));
  EXPECT_TRUE(error.startsWith(QStringLiteral("fehlt.tvpart: "))) << error.toStdString();
  EXPECT_GT(error.size(), 14);
}
