#include <gtest/gtest.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <Standard_ConstructionError.hxx>
#include <Standard_DomainError.hxx>
#include <Standard_Failure.hxx>
#include <Standard_OutOfMemory.hxx>
#include <StdFail_NotDone.hxx>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/FeatureError.h"
#include "model/Recompute.h"
#include "model/StableHash.h"
#include "sketch/Sketch.h"
#include "tests/support/ExecutorOverride.h"
#include "tests/support/TestSupport.h"

using namespace tvk::model;
using tvk::test::ExecutorOverride;

namespace {

// Stand-in builders: a "box" adds one body named after its feature, a "sketch"
// places its live sketch; both count their runs per feature id.
struct Builders {
  std::map<int, int> runs;
  ExecutorOverride box{QStringLiteral("box"), [this](ExecContext& ctx) {
                         ++runs[ctx.feature->id];
                         Body body;
                         body.id = ctx.feature->id * 100 + 1;
                         body.name = ctx.feature->name;
                         body.owner = ctx.feature->id;
                         body.shape = BRepPrimAPI_MakeBox(1, 2, 3).Shape();
                         ctx.state->bodies[body.id] = body;
                         ctx.feature->warning = ctx.feature->params.value("warn").toString();
                       }};
  ExecutorOverride sketch{QStringLiteral("sketch"), [this](ExecContext& ctx) {
                            ++runs[ctx.feature->id];
                            ctx.state->sketches[ctx.feature->id] =
                                SketchEntry{gp_Ax3(), ctx.feature->sketch.get(), ctx.feature->id};
                          }};
  int total() const {
    int n = 0;
    for (const auto& [id, count] : runs) n += count;
    return n;
  }
};

Feature* addBox(Document& doc, const char* name = nullptr) {
  Feature* f = doc.addFeature(QStringLiteral("box"), {}, -1);
  if (name) f->name = QString::fromUtf8(name);
  return f;
}

std::vector<int> bodyIds(const BuildState& state) {
  std::vector<int> ids;
  for (const auto& [id, body] : state.bodies) ids.push_back(id);
  return ids;
}

// Equal bodies (ids, names, the very same shapes) and sketch entries.
void expectSameState(const BuildState& a, const BuildState& b) {
  ASSERT_EQ(bodyIds(a), bodyIds(b));
  for (const auto& [id, body] : a.bodies) {
    EXPECT_EQ(body.name, b.bodies.at(id).name);
    EXPECT_TRUE(body.shape.IsSame(b.bodies.at(id).shape));
  }
  ASSERT_EQ(a.sketches.size(), b.sketches.size());
  for (const auto& [id, entry] : a.sketches) EXPECT_EQ(entry.sketch, b.sketches.at(id).sketch);
}

// A kernel fault delivered as a signal. The undefined-behaviour checker would
// report the store it makes on purpose.
__attribute__((no_sanitize("undefined"))) void faultBySignal() {
  volatile int* nowhere = nullptr;
  *nowhere = 1;
}

Parameter parameter(const char* name, const char* expr) {
  Parameter p;
  p.name = QString::fromUtf8(name);
  p.expr = QString::fromUtf8(expr);
  return p;
}

}  // namespace

// The kernel turns a signal into an exception by jumping out of its signal
// handler, whose frame still holds the exception it made: those few bytes
// stay behind whenever a fault is converted, as the fault case below does.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:Recompute_EveryFailureBecomesTheFeaturesErrorAndRestoresTheState_Test\n"
         "leak:Standard_Failure::StringRef::allocate_message\n";
}

TEST(Recompute, UnknownTypeFailsAndTheNextFeatureBuildsOnTheStateBeforeIt) {
  Builders builders;
  Document doc;
  Feature* a = addBox(doc);
  Feature* foo = doc.addFeature(QStringLiteral("foo"), {}, -1);
  Feature* b = addBox(doc);

  EXPECT_EQ(doc.recompute(), 1);
  EXPECT_EQ(foo->error, QStringLiteral("Unbekannter Feature-Typ foo"));
  EXPECT_TRUE(a->error.isEmpty());
  EXPECT_TRUE(b->error.isEmpty());
  ASSERT_EQ(doc.snapshots.size(), 3u);
  expectSameState(doc.snapshots[2], doc.snapshots[1]);
  EXPECT_EQ(bodyIds(doc.finalState), (std::vector<int>{a->id * 100 + 1, b->id * 100 + 1}));
}

TEST(Recompute, EveryFailureBecomesTheFeaturesErrorAndRestoresTheState) {
  struct Case {
    const char* what;
    std::function<void()> fail;  // empty: the executor sets its error text itself
    QString error;
    bool prefixOnly = false;
  };
  const Case cases[] = {
      {"feature error", [] { throw FeatureError("Profil ist nicht geschlossen"); },
       QStringLiteral("Profil ist nicht geschlossen")},
      {"kernel failure", [] { throw Standard_Failure("BRep_API: command not done"); },
       QStringLiteral("Geometriefehler: BRep_API: command not done")},
      // Causes a user can meet are put in German words.
      {"kernel out of memory", [] { throw Standard_OutOfMemory("NCollection_IncAllocator: out of memory"); },
       QStringLiteral("Geometriefehler: nicht genug Arbeitsspeicher")},
      {"degenerate placement",
       [] { throw Standard_ConstructionError("gp_Trsf::SetValues, null determinant"); },
       QStringLiteral("Geometriefehler: die Transformation ist entartet (Determinante null)")},
      {"fillet of edges with smooth faces on both sides",
       [] { throw StdFail_NotDone("There are no suitable edges for chamfer or fillet"); },
       QStringLiteral(
           "Geometriefehler: keine der gewählten Kanten lässt sich verrunden oder fasen (Kanten mit "
           "glattem Übergang?)")},
      {"typed failure without words", [] { throw Standard_DomainError(); },
       QStringLiteral("Geometriefehler: Wert außerhalb des gültigen Bereichs")},
      // Named as import and export name it, never an empty text.
      {"kernel failure without message", [] { throw Standard_Failure(); },
       QStringLiteral("Geometriefehler: Standard_Failure")},
      {"standard exception", [] { throw std::out_of_range("Index außerhalb"); },
       QStringLiteral("Index außerhalb")},
      {"anything else", [] { throw 42; }, QStringLiteral("Unbekannter Fehler")},
      {"kernel fault by signal", faultBySignal, QStringLiteral("Geometriefehler: "), true},
      {"text set without throwing", nullptr, QStringLiteral("Selbst gemeldet")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Builders builders;
    // The failing feature adds a body before it fails; that body must not survive.
    ExecutorOverride failing(QStringLiteral("cylinder"), [&c](ExecContext& ctx) {
      ctx.state->bodies[ctx.feature->id * 100 + 1] = Body{};
      if (c.fail) c.fail();
      ctx.feature->error = QStringLiteral("Selbst gemeldet");
    });
    Document doc;
    Feature* a = addBox(doc);
    Feature* f = doc.addFeature(QStringLiteral("cylinder"), {}, -1);
    Feature* b = addBox(doc);
    EXPECT_EQ(doc.recompute(), 1);
    if (c.prefixOnly)
      EXPECT_TRUE(f->error.startsWith(c.error)) << f->error.toStdString();
    else
      EXPECT_EQ(f->error, c.error);
    EXPECT_EQ(bodyIds(doc.finalState), (std::vector<int>{a->id * 100 + 1, b->id * 100 + 1}));
  }
}

TEST(Recompute, AnEmptyExecutorFailsWithTheStandardMessage) {
  ExecutorOverride none(QStringLiteral("box"), nullptr);
  Document doc;
  Feature* f = addBox(doc);
  EXPECT_EQ(doc.recompute(), 1);
  EXPECT_EQ(f->error, QString::fromUtf8(std::bad_function_call().what()));
}

// A feature meant to make or change bodies that left them all as they were
// gets a warning, unless its builder already said why; sketches and datums
// change no body by nature.
TEST(Recompute, AFeatureThatChangesNoBodySaysSo) {
  Document doc;
  addBox(doc);
  Feature* idle = addBox(doc);
  Feature* explained = addBox(doc);
  Feature* plane = doc.addFeature(QStringLiteral("plane"), {}, -1);
  {
    ExecutorOverride nothing(QStringLiteral("box"), [explained](ExecContext& ctx) {
      if (ctx.feature->id == explained->id) ctx.feature->warning = QStringLiteral("Eigener Grund");
    });
    // While the override lives, no box builds anything.
    EXPECT_EQ(doc.recompute(), 0);
  }
  EXPECT_EQ(idle->warning, QStringLiteral("Das Feature verändert keinen Körper"));
  EXPECT_EQ(explained->warning, QStringLiteral("Eigener Grund"));
  EXPECT_TRUE(plane->warning.isEmpty()) << plane->warning.toStdString();

  doc.clearCache();
  EXPECT_EQ(doc.recompute(), 0);
  EXPECT_TRUE(idle->warning.isEmpty()) << "a box that builds changes the bodies";
}

TEST(Recompute, UnchangedFeaturesComeFromTheCacheButSketchesAlwaysRun) {
  Builders builders;
  Document doc;
  Feature* sketch = doc.addFeature(QStringLiteral("sketch"), {}, -1);
  Feature* box = addBox(doc);
  box->params.insert("warn", "Wand dünn");
  Feature* foo = doc.addFeature(QStringLiteral("foo"), {}, -1);

  EXPECT_EQ(doc.recompute(), 1);
  EXPECT_EQ(doc.cacheOrder.size(), 2u);  // box and foo; sketches are never stored
  const BuildState first = doc.finalState;

  foo->error.clear();
  box->warning.clear();
  EXPECT_EQ(doc.recompute(), 1);
  EXPECT_EQ(doc.cacheOrder.size(), 2u);
  EXPECT_EQ(builders.runs[sketch->id], 2);
  EXPECT_EQ(builders.runs[box->id], 1);
  // Texts come back from the cache, a failure too.
  EXPECT_EQ(box->warning, QStringLiteral("Wand dünn"));
  EXPECT_EQ(foo->error, QStringLiteral("Unbekannter Feature-Typ foo"));
  expectSameState(doc.finalState, first);
  EXPECT_EQ(doc.finalState.sketches.at(sketch->id).sketch, sketch->sketch.get());
}

// A feature's key covers the values its texts name, through parameters that
// name others, not those of parameters it does not use.
TEST(Recompute, KeysChangeWithTheFeatureAndEveryLaterOneAndWithTheValuesItNames) {
  struct Case {
    const char* what;
    std::function<void(Document&)> edit;
    std::size_t newKeys;
  };
  const Case cases[] = {
      {"nothing", [](Document&) {}, 0},
      {"rename the second", [](Document& d) { d.features[1]->name = "Neu"; }, 3},
      {"rename the last", [](Document& d) { d.features[3]->name = "Neu"; }, 1},
      {"parameter of a rolled-back feature",
       [](Document& d) {
         d.rollback = 2;
         d.features[3]->params.insert("x", 1);
       },
       0},
      {"value within the sixth decimal", [](Document& d) { d.parameters[0].expr = "10.0000001"; }, 0},
      {"same value, other expression", [](Document& d) { d.parameters[0].expr = "5 * 2"; }, 0},
      {"value the second names", [](Document& d) { d.parameters[0].expr = "10.000001"; }, 3},
      {"value the last names through another", [](Document& d) { d.parameters[1].expr = "3"; }, 1},
      {"value nothing names", [](Document& d) { d.parameters[3].expr = "7"; }, 0},
      {"a name the last uses comes into being",
       [](Document& d) { d.parameters.push_back(parameter("Q", "1")); }, 1},
      {"suppress the third", [](Document& d) { d.features[2]->suppressed = true; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Builders builders;
    Document doc;
    doc.parameters.push_back(parameter("L", "10"));
    doc.parameters.push_back(parameter("K", "2"));
    doc.parameters.push_back(parameter("M", "K * 2"));
    doc.parameters.push_back(parameter("N", "5"));
    for (const char* name : {"A", "B", "C", "D"}) addBox(doc, name);
    doc.features[1]->params.insert("size", "L / 2");
    doc.features[3]->params.insert("size", "M + Q");
    doc.recompute();
    const std::size_t before = doc.cacheOrder.size();
    ASSERT_EQ(before, 4u);
    c.edit(doc);
    doc.recompute();
    EXPECT_EQ(doc.cacheOrder.size() - before, c.newKeys);
  }
}

// Which executors a parameter edit runs again: the features that use it. The
// boxes after one read nothing it builds (each adds a body of its own), so
// their results stand; an unused parameter rebuilds nothing.
TEST(Recompute, AParameterEditRebuildsItsUsersOnly) {
  struct Case {
    const char* what;
    int parameter;
    std::vector<int> rebuilt;  // positions
  };
  const Case cases[] = {
      {"used by the first", 0, {0}},
      {"used by the third through another", 1, {2}},
      {"used by the last", 3, {3}},
      {"used by nothing", 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Builders builders;
    Document doc;
    for (const char* name : {"A", "B", "C", "D", "E"}) doc.parameters.push_back(parameter(name, "1"));
    doc.parameters[2].expr = "B + 1";
    for (int i = 0; i < 4; ++i) addBox(doc);
    doc.features[0]->params.insert("size", "A");
    doc.features[2]->params.insert("size", "C * 2");
    doc.features[3]->params.insert("size", "D");
    doc.recompute();
    const std::map<int, int> runsBefore = builders.runs;
    doc.parameters[std::size_t(c.parameter)].expr = "4";
    doc.recompute();
    std::vector<int> rebuilt;
    for (int i = 0; i < 4; ++i)
      if (builders.runs[doc.features[std::size_t(i)]->id] != runsBefore.at(doc.features[std::size_t(i)]->id))
        rebuilt.push_back(i);
    EXPECT_EQ(rebuilt, c.rebuilt);
  }
}

// Expressions may name the dimension of any sketch, also one the chain of keys
// does not pass before the feature: a later sketch, or a suppressed one.
TEST(Recompute, AChangedDimensionThatAFeatureNamesIsNeverAnsweredFromTheCache) {
  struct Case {
    const char* what;
    bool sketchFirst;
    bool suppressed;
  };
  const Case cases[] = {{"later sketch", false, false}, {"suppressed earlier sketch", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Builders builders;
    ExecutorOverride sized{QStringLiteral("cylinder"), [](ExecContext& ctx) {
                             const double size = ctx.number(QStringLiteral("height"));
                             Body body;
                             body.id = ctx.feature->id * 100 + 1;
                             body.shape = BRepPrimAPI_MakeBox(size, size, size).Shape();
                             ctx.state->bodies[body.id] = body;
                           }};
    Document doc;
    Feature* sketch = nullptr;
    const auto addSketch = [&] {
      sketch = doc.addFeature(QStringLiteral("sketch"), {}, -1);
      const std::int32_t line = sketch->sketch->addLine({0, 0}, {10, 0});
      tvk::sketch::Constraint* width = sketch->sketch->findConstraint(
          sketch->sketch->addConstraint(tvk::sketch::Distance, line, -1, -1, 5));
      ASSERT_NE(width, nullptr);
      width->name = std::string("w");
      sketch->suppressed = c.suppressed;
    };
    if (c.sketchFirst) addSketch();
    Feature* user = doc.addFeature(QStringLiteral("cylinder"), {{"height", "2 * w"}}, -1);
    if (!c.sketchFirst) addSketch();
    doc.recompute();
    const int body = user->id * 100 + 1;
    ASSERT_TRUE(user->error.isEmpty()) << user->error.toStdString();
    EXPECT_NEAR(tvk::test::measure(doc.finalState.bodies.at(body).shape).dx(), 10, 1e-9);

    sketch->sketch->constraints.back().value = 7;
    doc.recompute();
    EXPECT_NEAR(tvk::test::measure(doc.finalState.bodies.at(body).shape).dx(), 14, 1e-9);
  }
}

TEST(Recompute, ASuppressedFeatureChainsLikeAnAbsentOne) {
  Builders builders;
  Document doc;
  addBox(doc, "A");
  Feature* b = addBox(doc, "B");
  addBox(doc, "C");
  b->suppressed = true;
  b->error = "alt";
  b->warning = "alt";
  doc.recompute();
  EXPECT_TRUE(b->error.isEmpty());
  EXPECT_TRUE(b->warning.isEmpty());
  EXPECT_EQ(doc.snapshots.size(), 3u);
  const std::size_t keys = doc.cacheOrder.size();
  doc.removeFeature(b->id);
  doc.recompute();
  EXPECT_EQ(doc.cacheOrder.size(), keys);
}

TEST(Recompute, TheCacheKeepsTheLast400ResultsInInsertionOrder) {
  Builders builders;
  Document doc;
  Feature* f = addBox(doc);
  doc.recompute();
  const std::uint64_t firstKey = doc.cacheOrder.front();
  EXPECT_EQ(firstKey, doc.featureKey(*f, 0x51ed270b));  // the chain starts at its fixed seed
  for (int i = 1; i <= 400; ++i) {
    f->name = QStringLiteral("Variante %1").arg(i);
    doc.recompute();
  }
  EXPECT_EQ(doc.cacheOrder.size(), 400u);
  EXPECT_EQ(doc.cache.size(), 400u);
  EXPECT_EQ(doc.cache.count(firstKey), 0u);
  EXPECT_NE(doc.cacheOrder.front(), firstKey);

  doc.clearCache();
  EXPECT_TRUE(doc.cache.empty());
  EXPECT_TRUE(doc.cacheOrder.empty());
}

// A long document keeps room for a result of every feature and as many again,
// and the results a recompute takes count as new: editing the last feature
// over and over never evicts the results of the others.
TEST(Recompute, TheCacheKeepsWhatALongDocumentUses) {
  Builders builders;
  Document doc;
  for (int i = 0; i < 450; ++i) addBox(doc);
  doc.addFeature(QStringLiteral("sketch"), {}, -1);
  doc.recompute();
  EXPECT_EQ(doc.cacheOrder.size(), 450u);
  const std::uint64_t firstKey = doc.cacheOrder.front();
  const int runs = builders.total();

  Feature* last = doc.features[449].get();
  std::uint64_t firstVariant = 0;
  for (int i = 1; i <= 1000; ++i) {
    last->name = QStringLiteral("Variante %1").arg(i);
    doc.recompute();
    if (i == 1) firstVariant = doc.cacheOrder.back();
  }
  EXPECT_EQ(builders.total(), runs + 2000);  // the last box and the sketch, each time
  EXPECT_EQ(doc.cacheOrder.size(), 900u);
  EXPECT_EQ(doc.cache.size(), 900u);
  EXPECT_EQ(doc.cache.count(firstKey), 1u);
  EXPECT_EQ(doc.cache.count(firstVariant), 0u);
}

// Copies of the state share their maps until one side writes, and a write
// never shows in the other copy, however the entry was found.
TEST(Recompute, StateCopiesShareTheirMapsUntilWritten) {
  Builders builders;
  Document doc;
  for (int i = 0; i < 3; ++i) addBox(doc);
  doc.recompute();
  const BuildState& cached = doc.cache.at(doc.cacheOrder.back()).state;
  EXPECT_TRUE(doc.finalState.bodies.sharesWith(cached.bodies));
  EXPECT_TRUE(doc.snapshots[2].bodies.sharesWith(doc.cache.at(doc.cacheOrder[1]).state.bodies));

  BuildState copy = cached;
  const std::vector<int> ids = bodyIds(cached);
  copy.bodies.at(ids[0]).name = "anders";
  copy.bodies.erase(std::as_const(copy).bodies.find(ids[1]));
  copy.bodies[7].name = "neu";
  EXPECT_FALSE(copy.bodies.sharesWith(cached.bodies));
  EXPECT_EQ(bodyIds(cached), ids);
  EXPECT_EQ(cached.bodies.at(ids[0]).name, doc.features[0]->name);
  EXPECT_EQ(bodyIds(copy), (std::vector<int>{7, ids[0], ids[2]}));
  EXPECT_EQ(bodyIds(doc.finalState), ids);
}

TEST(Recompute, RolledBackFeaturesKeepTheirWarningsAndShareOneSnapshot) {
  Builders builders;
  Document doc;
  for (int i = 0; i < 5; ++i) addBox(doc)->params.insert("warn", "Hinweis");
  doc.recompute();
  for (const auto& f : doc.features) f->error = "alt";
  doc.rollback = 2;
  EXPECT_EQ(doc.recompute(), 0);

  for (int i = 2; i < 5; ++i) {
    EXPECT_TRUE(doc.features[i]->error.isEmpty());
    EXPECT_EQ(doc.features[i]->warning, QStringLiteral("Hinweis"));
  }
  ASSERT_EQ(doc.snapshots.size(), 5u);
  expectSameState(doc.snapshots[3], doc.snapshots[2]);
  expectSameState(doc.snapshots[4], doc.snapshots[2]);
  EXPECT_EQ(bodyIds(doc.finalState).size(), 2u);
  for (int position : {-1, 5, 99}) {
    SCOPED_TRACE(position);
    expectSameState(doc.stateBefore(position), doc.finalState);
  }
  EXPECT_TRUE(doc.stateBefore(0).bodies.empty());
  EXPECT_EQ(bodyIds(doc.stateBefore(1)).size(), 1u);
}

TEST(Recompute, StatesFromTheCacheReferToTheSketchesTheDocumentHoldsNow) {
  Builders builders;
  Document doc;
  Feature* sketch = doc.addFeature(QStringLiteral("sketch"), {}, -1);
  sketch->sketch->addLine({0, 0}, {10, 0});
  const int sketchId = sketch->id;
  addBox(doc);
  doc.recompute();

  // Undo restores the document from its JSON: new feature objects, same cache.
  ASSERT_TRUE(doc.fromJson(doc.toJson()));
  doc.recompute();
  EXPECT_EQ(builders.runs[doc.features[1]->id], 1);  // the box came from the cache
  const tvk::sketch::Sketch* live = doc.findFeature(sketchId)->sketch.get();
  EXPECT_EQ(doc.finalState.sketches.at(sketchId).sketch, live);
  EXPECT_EQ(doc.stateBefore(1).sketches.at(sketchId).sketch, live);

  // An entry whose feature is gone, or is no longer a sketch, is dropped.
  BuildState stale = doc.finalState;
  stale.sketches[777] = SketchEntry{};
  stale.sketches[doc.features[1]->id] = SketchEntry{};
  doc.attachSketches(stale);
  ASSERT_EQ(stale.sketches.size(), 1u);
  EXPECT_EQ(stale.sketches.begin()->second.sketch, live);
}

// What the feature panel previews while it waits for a pick: the feature
// built alone on the state before it, the document's results untouched.
TEST(Recompute, AFeatureBuiltAloneLeavesTheDocumentAsItsLastRecomputeLeftIt) {
  Builders builders;
  ExecutorOverride failing{QStringLiteral("fillet"),
                           [](ExecContext&) { throw FeatureError("Radius zu groß"); }};
  Document doc;
  Feature* a = addBox(doc);
  Feature* b = addBox(doc);
  b->params.insert(QStringLiteral("warn"), QStringLiteral("dünn"));
  Feature* fillet = doc.addFeature(QStringLiteral("fillet"), {}, -1);
  doc.rollback = 1;
  doc.recompute();
  const std::uint64_t recomputes = recomputations();
  const std::vector<int> onlyA{a->id * 100 + 1};
  ASSERT_EQ(bodyIds(doc.finalState), onlyA);

  const BuildState withB = buildAlone(doc, 1);
  EXPECT_EQ(bodyIds(withB), (std::vector<int>{a->id * 100 + 1, b->id * 100 + 1}));
  EXPECT_EQ(b->warning, QStringLiteral("dünn"));
  EXPECT_EQ(builders.runs[b->id], 1);
  EXPECT_EQ(bodyIds(doc.finalState), onlyA);
  EXPECT_EQ(doc.rollback, 1);

  // A failure leaves the state before the feature and its error.
  EXPECT_EQ(bodyIds(buildAlone(doc, 2)), onlyA);
  EXPECT_EQ(fillet->error, QStringLiteral("Radius zu groß"));
  EXPECT_EQ(recomputations(), recomputes);
}

TEST(Recompute, EmptyDocumentAndSketchNaming) {
  Document doc;
  doc.snapshots.resize(3);
  EXPECT_EQ(doc.recompute(), 0);
  EXPECT_TRUE(doc.snapshots.empty());
  EXPECT_TRUE(doc.finalState.bodies.empty());

  // A sketch set up without the document's naming gets it on recompute.
  Builders builders;
  Feature* f = doc.addFeature(QStringLiteral("sketch"), {}, -1);
  f->sketch->dimensionNameGenerator = nullptr;
  doc.recompute();
  ASSERT_TRUE(f->sketch->dimensionNameGenerator);
  EXPECT_EQ(f->sketch->dimensionNameGenerator(), "d1");
}

TEST(StableHash, GivesTheSameValueInEveryRunAndSpreadsSmallChanges) {
  // Fixed values: keys must not depend on a per-run seed or on the host.
  EXPECT_EQ(stableHash64("", 0), stableHash64("", 0));
  const QByteArray text = QByteArrayLiteral("{\"id\":1,\"name\":\"Quader1\",\"params\":{},\"type\":\"box\"}");
  const std::uint64_t h = stableHash64(text.constData(), std::size_t(text.size()));
  EXPECT_EQ(h, 0xb29980ba05c7e5b9ULL);

  // Every single-bit change and every length of zero bytes gives its own value.
  std::set<std::uint64_t> seen{h};
  for (int bit = 0; bit < text.size() * 8; ++bit) {
    QByteArray changed = text;
    changed[bit / 8] = char(changed[bit / 8] ^ (1 << (bit % 8)));
    seen.insert(stableHash64(changed.constData(), std::size_t(changed.size())));
  }
  const QByteArray zeros(24, '\0');
  for (std::size_t n = 0; n <= 24; ++n) seen.insert(stableHash64(zeros.constData(), n));
  EXPECT_EQ(seen.size(), std::size_t(1 + text.size() * 8 + 25));
}
