// Counted loops, variant loops, nesting, the loop variable, the bounds of a
// run, and the example macro.
#include "model/macro/MacroLimits.h"
#include "tests/model/MacroFixture.h"

using namespace tvk::model;
using tvk::test::ExecutorOverride;
using tvk::test::MacroTest;

TEST_F(MacroTest, CountedLoopHeadersInBothLanguages) {
  struct Case {
    const char* header;
    bool ok;
    QStringList lines;
  };
  const Case cases[] = {
      {"für i = 1 bis 3 {", true, {"i=1", "i=2", "i=3"}},
      {"for i from 1 to 3 {", true, {"i=1", "i=2", "i=3"}},
      {"wiederhole i 1 bis 3 {", true, {"i=1", "i=2", "i=3"}},
      {"repeat i = 1 to 3 {", true, {"i=1", "i=2", "i=3"}},
      {"FUER i VON 1 BIS 3 { # Kommentar", true, {"i=1", "i=2", "i=3"}},
      {"for i from 3 to 1 step -1 {", true, {"i=3", "i=2", "i=1"}},
      {"for i from 3 to 1 {", true, {}},
      {"for i = 1 to 2 step nix {", true, {"i=1", "i=2"}},
      {"for i = 1 to 2 schritt {", true, {"i=1", "i=2"}},
      {"for i = 1/2 to 2 {", true, {"i=0,5", "i=1,5"}},
      // Each bound is one word: here "*" stands where the to-word belongs.
      {"for i = 2 * 2 to 5 {", false, {}},
  };
  for (const Case& c : cases) {
    tvk::model::Document fresh;
    log.clear();
    const QString text = QString::fromUtf8(c.header) + "\n  meldung \"i={i}\"\n}";
    EXPECT_EQ(runMacro(fresh, text, &host, &error, &line), c.ok) << c.header;
    EXPECT_EQ(log, c.lines) << c.header;
    EXPECT_TRUE(fresh.parameters.empty()) << c.header;
  }

  log.clear();
  EXPECT_FALSE(run(QStringLiteral("\nrepeat i = 1 to 20000 {\n  meldung x\n}")));
  EXPECT_EQ(log.size(), 10000);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(error, QStringLiteral("Schleife zu lang"));
}

TEST_F(MacroTest, FractionalStepsReachTheEndWithinTolerance) {
  QStringList expressions;
  host.log = [&](const QString&) { expressions << doc.parameters.back().expr; };
  ASSERT_TRUE(run(QStringLiteral("for i from 0 to 1 step 0.1 {\n  meldung \"i={i}\"\n}")));
  EXPECT_EQ(expressions,
            (QStringList{"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"}));

  log.clear();
  host.log = [this](const QString& text) { log << text; };
  ASSERT_TRUE(run(QStringLiteral("for i from 0 to 1 step 0.1 {\n  meldung \"i={i}\"\n}")));
  ASSERT_EQ(log.size(), 11);
  EXPECT_EQ(log.last(), QStringLiteral("i=1"));
  EXPECT_EQ(log[3], QStringLiteral("i=0,3"));
}

TEST_F(MacroTest, TheLoopVariableGoesAfterANormalEndAndStaysAfterAFailure) {
  // A parameter of the user's serves as the variable and comes back as it was.
  for (const char* loop : {"for i from 3 to 1 {\n}", "for i from 1 to 2 {\n  meldung \"k={k}\"\n}"}) {
    SCOPED_TRACE(loop);
    doc.parameters = {{"i", "99", "deg", "vorher", 0, {}}, {"k", "i * 2", "mm", {}, 0, {}}};
    log.clear();
    ASSERT_TRUE(run(QString::fromUtf8(loop)));
    EXPECT_EQ(log, QString::fromUtf8(loop).contains("meldung") ? QStringList({"k=2", "k=4"}) : QStringList());
    EXPECT_EQ(parameterNames(), (QStringList{"i", "k"}));
    EXPECT_EQ(parameter("i")->expr, QStringLiteral("99"));
    EXPECT_EQ(parameter("i")->unit, QStringLiteral("deg"));
    EXPECT_EQ(parameter("i")->comment, QStringLiteral("vorher"));
    EXPECT_EQ(parameter("k")->value, 198);  // recomputed after the loop
    EXPECT_TRUE(parameter("k")->error.isEmpty());
  }
  // One the loop made goes.
  doc.parameters = {{"k", "2", "mm", {}, 0, {}}};
  ASSERT_TRUE(run(QStringLiteral("for i from 1 to 2 {\n}")));
  EXPECT_EQ(parameterNames(), QStringList{"k"});

  doc.parameters.clear();
  ASSERT_TRUE(
      run(QStringLiteral("parameter L = 1\nfür i = 1 bis 2 {\n  parameter M = L + i\n}\n"
                         "speichere \"a.tvpart\"")));
  QJsonArray saved = QJsonDocument::fromJson(tvk::test::readAll(dir.file("a.tvpart")))
                         .object()
                         .value("parameters")
                         .toArray();
  ASSERT_EQ(saved.size(), 2);
  EXPECT_EQ(saved[0].toObject().value("name").toString(), QStringLiteral("L"));
  EXPECT_EQ(saved[1].toObject().value("name").toString(), QStringLiteral("M"));

  doc.parameters.clear();
  EXPECT_FALSE(
      run(QStringLiteral("# Kopf\nfür i = 1 bis 5 {\n  meldung \"{i}\"\n\n  variante {i}\n}\n"
                         "speichere \"b.tvpart\"")));
  EXPECT_EQ(line, 5);  // the body's line in the whole macro
  EXPECT_EQ(error, QStringLiteral("Variante „{i}“ gibt es nicht"));
  ASSERT_NE(parameter("i"), nullptr);
  EXPECT_EQ(parameter("i")->expr, QStringLiteral("1"));
  EXPECT_EQ(parameter("i")->comment, QStringLiteral("Makro"));
  ASSERT_TRUE(run(QStringLiteral("speichere \"b.tvpart\"")));
  saved = QJsonDocument::fromJson(tvk::test::readAll(dir.file("b.tvpart")))
              .object()
              .value("parameters")
              .toArray();
  ASSERT_EQ(saved.size(), 1);
  EXPECT_EQ(saved[0].toObject().value("name").toString(), QStringLiteral("i"));
}

TEST_F(MacroTest, LoopsNestAndABlockEndsAtTheFirstBalancedBrace) {
  ASSERT_TRUE(
      run(QStringLiteral("für i = 1 bis 2 {\n"
                         "  für j = 1 bis 2 {\n"
                         "    meldung \"{i}{j}\"\n"
                         "  }\n"
                         "  meldung \"{i}\"\n"
                         "}\n"
                         "meldung ende\n"
                         "}")))
      << error.toStdString();
  EXPECT_EQ(log, (QStringList{"11", "12", "1", "21", "22", "2", "ende"}));

  // After its "{" a comment hides the inner header from the block scan, so the
  // outer loop ends at the inner loop's "}".
  log.clear();
  ASSERT_TRUE(
      run(QStringLiteral("für i = 1 bis 2 {\n"
                         "  für j = 1 bis 2 { # innen\n"
                         "    meldung \"{i}{j}\"\n"
                         "  }\n"
                         "  meldung danach\n"
                         "}")))
      << error.toStdString();
  EXPECT_EQ(log, (QStringList{"11", "12", "21", "22", "danach"}));
  EXPECT_TRUE(doc.parameters.empty());
}

TEST_F(MacroTest, VariantLoopsApplyEveryVariantInTurn) {
  doc.parameters.push_back({"L", "1", "mm", {}, 0, {}});
  doc.variants = QJsonArray{QJsonObject{{"name", "a"}, {"values", QJsonObject{{"L", "10"}}}},
                            QJsonObject{{"values", QJsonObject{{"L", "20"}, {"M", "L / 4"}}}}};
  ASSERT_TRUE(run(QStringLiteral("für jede variante {\n  meldung \"{L} {M}\"\n}\nfor each {\n}")));
  EXPECT_EQ(log, (QStringList{"10 {M}", "20 5"}));
  EXPECT_EQ(doc.parameters[0].expr, QStringLiteral("20"));

  doc.variants.append(QJsonObject{{"name", "kaputt"}, {"values", QJsonObject{{"L", "nix"}}}});
  log.clear();
  EXPECT_FALSE(run(QStringLiteral("meldung x\nfor each variant {\n  meldung \"{L}\"\n}")));
  EXPECT_EQ(line, 2);
  EXPECT_EQ(error, QStringLiteral("Variante kaputt: L: Unbekannter Name „nix“"));
  EXPECT_EQ(log, (QStringList{"x", "10", "20"}));
}

TEST_F(MacroTest, RunawayMacrosEndWithAMessage) {
  namespace lim = tvk::model::macrolimits;
  struct Case {
    QString text;
    int line;
    QString message;
  };
  QString deep;
  for (int i = 0; i <= lim::kMaxLoopDepth; ++i) deep += QStringLiteral("für v%1 = 1 bis 1 {\n").arg(i);
  for (int i = 0; i <= lim::kMaxLoopDepth; ++i) deep += QStringLiteral("}\n");
  // Each "{a}" of three characters becomes the 309 digits of the value.
  const QString wide = QStringLiteral("{a}").repeated(lim::kMaxLineLength / 300);
  const QString tooWide = QStringLiteral("Zeile mit eingesetzten Werten zu lang (mehr als 16777216 Zeichen)");
  const Case cases[] = {
      {QString(lim::kMaxLines, QLatin1Char('\n')), lim::kMaxLines + 1,
       QStringLiteral("Makro hat zu viele Zeilen (höchstens 100000)")},
      {QStringLiteral("meldung a\nmeldung ") + QString(lim::kMaxLineLength, QLatin1Char('x')), 2,
       QStringLiteral("Zeile zu lang (mehr als 16777216 Zeichen)")},
      {deep, lim::kMaxLoopDepth + 1, QStringLiteral("Schleifen zu tief verschachtelt (höchstens 32)")},
      {QStringLiteral("für i = 1 bis 1000 {\n  für j = 1 bis 1000 {\n  }\n}"), 2,
       QStringLiteral("Makro zu lang: mehr als 100000 Schleifendurchläufe")},
      // An inner loop without passes still reads its long body to find its
      // end, at every pass of the outer loop.
      {QStringLiteral("für i = 1 bis 10000 {\n  für j = 1 bis 0 {\n    meldung ") +
           QString(1 << 20, QLatin1Char('x')) + QStringLiteral("\n  }\n}"),
       2, QStringLiteral("Makro zu aufwendig – abgebrochen")},
      {QStringLiteral("parameter a = 1e308\nmeldung ") + wide, 2, tooWide},
      {QStringLiteral("parameter a = 1e308\nspeichere ") + wide, 2, tooWide},
  };
  for (const Case& c : cases) {
    tvk::model::Document fresh;
    EXPECT_FALSE(runMacro(fresh, c.text, &host, &error, &line));
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(error, c.message);
  }
  // Nothing ran before the text was refused.
  EXPECT_FALSE(run(QStringLiteral("parameter a = 1\n") + QString(lim::kMaxLineLength + 1, QLatin1Char('x'))));
  EXPECT_TRUE(doc.parameters.empty());
}

TEST_F(MacroTest, RunsStopAtTheirBoundsOfWorkFeaturesAndParameters) {
  namespace lim = tvk::model::macrolimits;
  MacroRun r;
  r.document = &doc;
  r.host = &host;
  r.lines = QStringList{"parameter a = 1", "feature box", "meldung x"};

  r.parametersAdded = lim::kMaxNewParameters;
  EXPECT_FALSE(executeMacroLines(r, 0, 1));
  EXPECT_EQ(r.error, QStringLiteral("Makro legt zu viele Parameter an (höchstens 1000)"));
  doc.parameters.push_back({"a", "2", "mm", {}, 0, {}});
  EXPECT_TRUE(executeMacroLines(r, 0, 1));  // an existing one may still change

  r.featuresAdded = lim::kMaxNewFeatures;
  EXPECT_FALSE(executeMacroLines(r, 1, 2));
  EXPECT_EQ(r.error, QStringLiteral("Makro legt zu viele Features an (höchstens 1000)"));
  EXPECT_TRUE(doc.features.empty());

  r.characters = lim::kMaxCharacters - 5;
  EXPECT_FALSE(executeMacroLines(r, 2, 3));
  EXPECT_EQ(r.error, QStringLiteral("Makro zu aufwendig – abgebrochen"));
  EXPECT_EQ(r.errorLine, 3);

  // A loop that removes its variable gives its place back.
  r = MacroRun{};
  r.document = &doc;
  r.host = &host;
  r.lines = QStringList{"für neu = 1 bis 3 {", "}"};
  EXPECT_TRUE(executeMacroLines(r, 0, 2));
  EXPECT_EQ(r.parametersAdded, 0);
  EXPECT_EQ(r.passes, 3);
}

TEST_F(MacroTest, TheExampleLeavesNoParameterNamingTheRemovedLoopVariable) {
  ExecutorOverride box(QStringLiteral("box"), tvk::test::buildTestBox);
  ASSERT_TRUE(run(macroExample())) << line << ": " << error.toStdString();
  EXPECT_EQ(log, (QStringList{"Platte 40 × 40 × 8", "Platte 80 × 80 × 8", "Platte 120 × 120 × 8"}));
  EXPECT_EQ(parameterNames(), (QStringList{"Dicke", "Breite"}));
  for (const Parameter& p : doc.parameters) EXPECT_TRUE(p.error.isEmpty()) << p.name.toStdString();
  ASSERT_EQ(doc.features.size(), 1u);
  EXPECT_TRUE(doc.features[0]->error.isEmpty());
  ASSERT_EQ(doc.finalState.bodies.size(), 1u);
  const auto m = tvk::test::measure(doc.finalState.bodies.begin()->second.shape);
  EXPECT_NEAR(m.dx(), 40, 1e-6);
  EXPECT_NEAR(m.dz(), 8, 1e-6);
  EXPECT_TRUE(macroExample().endsWith(QLatin1Char('\n')));
}

namespace tvk::test {
namespace {

// A host whose open puts a new document object in place of the old one and
// destroys that, as the window does: the statements after the open, loops
// included, act on the new document (the address sanitizer build would catch
// any touch of the destroyed one).
TEST_F(MacroTest, AnOpenThatReplacesTheDocumentCarriesTheRunOver) {
  auto current = std::make_unique<model::Document>();
  current->parameters.push_back({"L", "1", "mm", {}, 0, {}});
  current->variants = QJsonArray{QJsonObject{{"name", "a"}, {"values", QJsonObject{{"L", "10"}}}},
                                 QJsonObject{{"name", "b"}, {"values", QJsonObject{{"L", "20"}}}}};
  ASSERT_TRUE(current->saveDocument(dir.file(QStringLiteral("teil.tvpart")), nullptr));
  int opens = 0;
  host.open = [&](const QString& path, QString* e) {
    auto next = std::make_unique<model::Document>();
    if (!next->loadDocument(path, e)) return false;
    next->recompute();
    current = std::move(next);
    ++opens;
    return true;
  };
  host.currentDocument = [&] { return current.get(); };
  const QString macro = QStringLiteral(
      "für jede variante {\n"
      "  meldung \"{L}\"\n"
      "  für n von 1 bis 2 {\n"
      "    öffne \"teil.tvpart\"\n"
      "  }\n"
      "}");
  ASSERT_TRUE(model::runMacro(*current, macro, &host, &error, &line)) << error.toStdString();
  EXPECT_EQ(opens, 4);
  // The variant loop goes on over the opened file's variants; the loop
  // variable, made in the part opened last, is gone from it.
  const QString opened = QStringLiteral("✓ teil.tvpart");
  EXPECT_EQ(log, (QStringList{"10", opened, opened, "20", opened, opened}));
  QStringList names;
  for (const model::Parameter& p : current->parameters) names << p.name;
  EXPECT_EQ(names, (QStringList{"L"}));
  EXPECT_EQ(current->parameters[0].expr, QStringLiteral("1"));
}

}  // namespace
}  // namespace tvk::test
