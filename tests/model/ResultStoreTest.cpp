// Results kept between runs: opening a saved part takes them in place of
// building its features, delivers what a cold rebuild does, and builds anew
// whatever it cannot trust (another content, program version, a damaged file).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "model/Document.h"
#include "model/FeatureType.h"
#include "model/Origin.h"
#include "model/Recompute.h"
#include "model/ResultStore.h"
#include "model/StableHash.h"
#include "tests/model/ColdRecompute.h"
#include "tests/model/ModelFixtures.h"
#include "tests/model/PickFixtures.h"
#include "tests/support/ExecutorOverride.h"

using namespace tvk::model;
using tvk::sketch::Vec2;
using tvk::test::ExecutorOverride;
using tvk::test::expectSameAsCold;
using tvk::test::Model;

namespace {

// A store in a folder of its own for the test's life; none afterwards, as
// every other test expects.
struct TempStore {
  QTemporaryDir dir;
  TempStore() { setResultStore(dir.path(), QStringLiteral("test 1")); }
  ~TempStore() {
    setResultStore({}, {});
    setResultStoreLimit(qint64(1) << 30);
  }
  QString part() const { return dir.filePath(QStringLiteral("part.tvk")); }
  QStringList files() const { return QDir(dir.path()).entryList({QStringLiteral("*.tvkr")}, QDir::Files); }
};

// Counts every build of the feature types other than sketches while it lives.
struct BuildCount {
  int builds = 0;
  std::vector<std::unique_ptr<ExecutorOverride>> overrides;
  explicit BuildCount(const Document& doc) {
    std::set<QString> types;
    for (const auto& f : doc.features)
      if (f->type != QLatin1String("sketch") && findFeatureType(f->type)) types.insert(f->type);
    for (const QString& type : types) {
      Executor real = findFeatureType(type)->exec;
      overrides.push_back(std::make_unique<ExecutorOverride>(type, [this, real](ExecContext& ctx) {
        ++builds;
        real(ctx);
      }));
    }
  }
};

QJsonArray ids(std::initializer_list<int> list) {
  QJsonArray a;
  for (int id : list) a.append(id);
  return a;
}

// Sketches, a threaded hole and its pattern, a joined extrusion, cuts and a
// fillet on one plate, and bodies of their own beside it.
void holedPlate(Model& m) {
  Parameter t;
  t.name = "T";
  t.expr = "10";
  m.doc.parameters.push_back(t);
  m.add("box", {{"length", "100"}, {"width", "60"}, {"height", "T"}});
  Feature* points = m.sketch();
  points->sketch->addPoint(Vec2{30, 0});
  Feature* bore = m.add("hole", {{"points", QJsonObject{{"id", points->id}}},
                                 {"thread", "M5"},
                                 {"fit", "threaded"},
                                 {"tip", false},
                                 {"flip", true}});
  m.add("pattern_circ", {{"features", ids({bore->id})}, {"count", 4}});
  Feature* boss = m.rectangle({-10, -10}, {10, 10});
  m.add("extrude", {{"profile", tvk::test::wholeSketch(boss)}, {"distance", "T * 2"}, {"op", "join"}});
  m.add("cylinder", {{"x", "45"}, {"y", "25"}, {"diameter", "6"}, {"height", "40"}, {"op", "cut"}});
  m.add("sphere", {{"x", "-200"}, {"diameter", "30"}});
  m.build();
  const int plate = m.doc.features[0]->id * 100;
  m.add("fillet", {{"edges", QJsonArray{tvk::test::edgeAt(m, plate, {50, -30, 5})}}, {"radius", "2"}});
}

// A sheet-metal plate, an offset datum plane and a box standing on it.
void sheetAndDatums(Model& m) {
  Feature* outline = m.rectangle({0, 0}, {100, 50});
  m.add("sheet_base", {{"profile", tvk::test::wholeSketch(outline)}, {"thickness", "1.5"}});
  Feature* plane = m.add("plane", {{"offset", "50"}});
  m.add("box", {{"plane", datumRef(plane->id)}, {"x", "200"}});
}

// A feature that fails, one that changes no body, a suppressed one and one
// rolled back.
void failuresAndWarnings(Model& m) {
  m.add("box", {{"length", "40"}});
  m.add("box", {{"length", "-5"}});
  m.add("cylinder", {{"x", "500"}, {"diameter", "6"}, {"height", "40"}, {"op", "cut"}});
  m.add("sphere", {{"x", "-100"}})->suppressed = true;
  m.add("cylinder", {{"x", "10"}, {"diameter", "6"}, {"height", "40"}, {"op", "cut"}});
  m.add("box", {{"x", "300"}});
  m.doc.rollback = int(m.doc.features.size()) - 1;
}

struct Fixture {
  const char* name;
  void (*make)(Model&);
  bool complains;  // some feature ends with an error and some with a warning
};

const Fixture kFixtures[] = {
    {"holed plate", holedPlate, false},
    {"sheet metal and datums", sheetAndDatums, false},
    {"failures and warnings", failuresAndWarnings, true},
};

// Builds the fixture and saves it, which keeps its results.
void saveFixture(const Fixture& fixture, const TempStore& store) {
  Model m;
  fixture.make(m);
  m.build();
  ASSERT_TRUE(m.doc.saveDocument(store.part()));
}

// Opens the part and recomputes it as the program does; the number of
// features it built.
int reopen(Document& doc, const QString& path) {
  EXPECT_TRUE(doc.loadDocument(path));
  BuildCount count(doc);
  doc.recompute();
  return count.builds;
}

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// The file's header: magic, format, key, payload size, payload hash.
constexpr int kHeader = 32;

// Changes the payload and puts the hash that fits it in the header, as a
// file made on purpose would.
QByteArray withPayloadHash(QByteArray bytes) {
  const std::uint64_t hash = stableHash64(bytes.constData() + kHeader, std::size_t(bytes.size() - kHeader));
  std::memcpy(bytes.data() + 24, &hash, sizeof hash);
  return bytes;
}

// Where the results and the shape table start: the payload holds the stamp,
// the results and the shape table, each as a block after its size.
qsizetype entryData(const QByteArray& bytes) {
  quint64 stamp = 0;
  std::memcpy(&stamp, bytes.constData() + kHeader, 8);
  return kHeader + 8 + qsizetype(stamp) + 8;
}

qsizetype shapeData(const QByteArray& bytes) {
  quint64 entries = 0;
  std::memcpy(&entries, bytes.constData() + entryData(bytes) - 8, 8);
  return entryData(bytes) + qsizetype(entries) + 4 + 8;
}

}  // namespace

// Opening a saved part builds none of its features and gives what building
// them all gives: bodies, ids, names, volumes, errors and warnings; a part
// opened without kept results keeps them for the next opening.
TEST(ResultStore, ReopeningGivesWhatAColdRebuildGives) {
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    TempStore store;
    saveFixture(fixture, store);
    ASSERT_EQ(store.files().size(), 1);

    Document warm;
    EXPECT_EQ(reopen(warm, store.part()), 0);
    expectSameAsCold(warm);
    const auto complaints = [&](QString Feature::*text) {
      return std::count_if(warm.features.begin(), warm.features.end(),
                           [&](const auto& f) { return !((*f).*text).isEmpty(); });
    };
    EXPECT_EQ(complaints(&Feature::error) > 0, fixture.complains);
    EXPECT_EQ(complaints(&Feature::warning) > 0, fixture.complains);

    // Without the kept results the opening builds, and keeps them.
    for (const QString& f : store.files()) QFile::remove(QDir(store.dir.path()).filePath(f));
    Document cold;
    EXPECT_GT(reopen(cold, store.part()), 0);
    EXPECT_EQ(store.files().size(), 1);
    Document again;
    EXPECT_EQ(reopen(again, store.part()), 0);
    expectSameAsCold(again);
  }
  EXPECT_TRUE(resultStoreFolder().isEmpty());
}

// A kept file that is cut short, damaged, made on purpose or another
// document's is not used: the features are built and nothing fails.
TEST(ResultStore, DamagedOrForeignFilesAreBuiltAnew) {
  TempStore store;
  const Fixture& plate = kFixtures[0];
  saveFixture(plate, store);
  const QString kept = QDir(store.dir.path()).filePath(store.files().value(0));
  const QByteArray good = readAll(kept);
  ASSERT_GT(good.size(), 1000);
  // Another document's results, under this one's name.
  QByteArray foreign;
  {
    TempStore other;
    saveFixture(kFixtures[2], other);
    foreign = readAll(QDir(other.dir.path()).filePath(other.files().value(0)));
  }
  setResultStore(store.dir.path(), QStringLiteral("test 1"));

  struct Case {
    const char* what;
    std::function<QByteArray()> bytes;
  };
  const qsizetype middle = good.size() / 2;
  const Case cases[] = {
      {"empty", [] { return QByteArray(); }},
      {"cut short", [&] { return good.left(middle); }},
      {"one byte changed",
       [&] { return QByteArray(good).replace(middle, 1, QByteArray(1, char(good[middle] ^ 0x5a))); }},
      {"not a results file", [] { return QByteArray(4096, 'x'); }},
      {"another document's", [&] { return foreign; }},
      // With the hash that fits, so that the reader itself meets the damage.
      {"shape table garbled",
       [&] {
         QByteArray b = good;
         std::memset(b.data() + shapeData(b) + 60, 0x7f, 40);
         return withPayloadHash(b);
       }},
      {"counts beyond the data",
       [&] {
         QByteArray b = good;
         std::memset(b.data() + entryData(b), 0x7f, 4);  // the number of results
         return withPayloadHash(b);
       }},
      {"payload size beyond the file",
       [&] {
         QByteArray b = good;
         const quint64 huge = quint64(1) << 60;
         std::memcpy(b.data() + 16, &huge, 8);
         return b;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeAll(kept, c.bytes());
    Document doc;
    EXPECT_GT(reopen(doc, store.part()), 0);
    for (const auto& f : doc.features) EXPECT_TRUE(f->error.isEmpty()) << f->error.toStdString();
    expectSameAsCold(doc);
  }
}

// A part changed after its results were kept, or opened by another version
// of the program, builds anew; the folder keeps only what fits its limit,
// dropping what was used longest ago.
TEST(ResultStore, AChangedPartOrProgramDoesNotUseKeptResults) {
  TempStore store;
  saveFixture(kFixtures[0], store);

  // The plate's height written into the file by another program.
  QJsonObject json = QJsonDocument::fromJson(readAll(store.part())).object();
  QJsonArray parameters = json.value("parameters").toArray();
  ASSERT_FALSE(parameters.isEmpty());
  QJsonObject height = parameters[0].toObject();
  ASSERT_EQ(height.value("expr").toString(), "10");
  height.insert("expr", "12");
  parameters[0] = height;
  json.insert("parameters", parameters);
  const QString changed = store.dir.filePath(QStringLiteral("changed.tvk"));
  writeAll(changed, QJsonDocument(json).toJson());
  Document edited;
  EXPECT_GT(reopen(edited, changed), 0);
  expectSameAsCold(edited);
  EXPECT_EQ(store.files().size(), 2) << "the changed content keeps its own results";

  setResultStore(store.dir.path(), QStringLiteral("test 2"));
  Document newer;
  EXPECT_GT(reopen(newer, store.part()), 0);
  expectSameAsCold(newer);
  EXPECT_EQ(store.files().size(), 3);

  // Room for about one file: storing another drops the older ones.
  qint64 largest = 0;
  for (const QString& f : store.files())
    largest = std::max(largest, QFileInfo(QDir(store.dir.path()).filePath(f)).size());
  setResultStoreLimit(largest + largest / 2);
  setResultStore(store.dir.path(), QStringLiteral("test 3"));
  Document third;
  EXPECT_GT(reopen(third, store.part()), 0);
  EXPECT_EQ(store.files().size(), 1);
  EXPECT_EQ(store.files().value(0), QFileInfo(storedResultsFile(third, walkKeys(third))).fileName());
}

// Nothing is kept without a folder, and a document with text, whose fonts
// live outside it, is never kept.
TEST(ResultStore, KeepsNothingWithoutFolderOrForTextOfSystemFonts) {
  QTemporaryDir dir;
  Model m;
  m.add("box");
  m.build();
  ASSERT_TRUE(m.doc.saveDocument(dir.filePath("part.tvk")));
  EXPECT_TRUE(storedResultsFile(m.doc, walkKeys(m.doc)).isEmpty());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

  TempStore store;
  EXPECT_FALSE(storedResultsFile(m.doc, walkKeys(m.doc)).isEmpty());
  m.add("text", {{"text", "A"}, {"height", "5"}, {"depth", "1"}});
  m.build();
  EXPECT_TRUE(storedResultsFile(m.doc, walkKeys(m.doc)).isEmpty());
  ASSERT_TRUE(m.doc.saveDocument(store.part()));
  EXPECT_TRUE(store.files().isEmpty());
}
