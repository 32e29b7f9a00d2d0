// Copying bodies to the desktop clipboard and pasting them as an "import"
// feature: the clipboard format, refusals, hostile clipboard contents, and a
// second process on the same X server reading and writing the format.
#include "app/automation/ClipboardBodies.h"
#include "app/panel/CommandPanel.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/tree/Browser.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "tests/TestPaths.h"
#include "tests/window/ClipboardHeld.h"
#include "tests/window/WindowFixtures.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRep_Builder.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QMimeData>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace tvk::test {
namespace {

using app::DocumentController;
using app::MainWindow;

const QString kFormat = QString::fromLatin1(app::kBodiesMimeType);

// Three boxes side by side, 50 × 30 × 20 mm, 100 mm apart; seen from above.
struct ClipboardWindow {
  ClipboardHeld held;
  std::unique_ptr<MainWindow> window = shownWindow();
  DocumentController* controller = window->context().document();

  ClipboardWindow(int boxes = 2) {
    for (int i = 0; i < boxes; ++i) {
      controller->document().addFeature(QStringLiteral("box"), {{"x", 100 * i}}, -1);
      controller->commit(QStringLiteral("Quader erstellen"));
    }
    window->context().scene()->flush();
    window->context().viewer()->setStandardView(V3d_Zpos, false);
    window->context().viewer()->fitAll(false);
    QTest::qWait(50);
  }
  model::Document& doc() { return controller->document(); }
  std::vector<int> bodyIds() {
    std::vector<int> ids;
    for (const auto& entry : doc().finalState.bodies) ids.push_back(entry.first);
    return ids;
  }
  // Adds what lies at the point to the selection, as a Shift click does.
  app::Pick select(const gp_Pnt& point) {
    const QPoint at = window->context().viewer()->projectToWidget(point);
    window->context().viewer()->context->MoveTo(at.x(), at.y(), window->context().viewer()->view, false);
    const app::Pick detected = window->context().scene()->detected();
    window->context().viewer()->context->SelectDetected(AIS_SelectionScheme_XOR);
    return detected;
  }
  void run(const char* command) {
    window->context().commands().action(QString::fromLatin1(command))->trigger();
  }
  QString toast() { return toastText(*window); }
};

QByteArray clipboardBytes() {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  return mime ? mime->data(kFormat) : QByteArray();
}

void putOnClipboard(const QByteArray& bytes) {
  auto* mime = new QMimeData;
  mime->setData(kFormat, bytes);
  QGuiApplication::clipboard()->setMimeData(mime);
}

Bnd_Box boxOf(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, false, false);
  return box;
}

double volumeOf(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

TEST(ClipboardBodies, CopyTakesEachPickedBodyOnceInIdOrderWithNameAndColour) {
  ClipboardWindow w;
  const std::vector<int> ids = w.bodyIds();
  ASSERT_EQ(ids.size(), 2u);
  w.doc().bodyNames[ids[0]] = QStringLiteral("Links");
  model::Appearance red;
  red.r = 1;
  red.g = 0;
  red.b = 0;
  w.doc().appearances[ids[1]] = red;

  // A face and an edge of one body: one body.
  EXPECT_EQ(w.select(gp_Pnt(0, 0, 20)).kind, app::Pick::Face);
  EXPECT_EQ(w.select(gp_Pnt(25, 0, 20)).kind, app::Pick::Edge);
  w.run("copy");
  EXPECT_EQ(w.toast(), QStringLiteral("1 Körper kopiert – mit Strg+V einfügen"));
  EXPECT_FALSE(toastWarns(*w.window));
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(mime && mime->hasFormat(kFormat));
  EXPECT_EQ(mime->text(), QStringLiteral("Tarvik: 1 Körper"));
  const QByteArray one = mime->data(kFormat);
  const QJsonObject single = QJsonDocument::fromJson(one).object();
  EXPECT_EQ(QJsonDocument(single).toJson(QJsonDocument::Compact), one) << "compact JSON";
  EXPECT_EQ(single.keys(), (QStringList{"brep", "colors", "names"}));
  EXPECT_EQ(single.value("names").toArray(), QJsonArray{"Links"});
  EXPECT_EQ(single.value("colors").toArray(), (QJsonArray{QJsonArray{0.72, 0.76, 0.82}}));

  // Picked right to left, stored in id order with the shapes where they were.
  w.window->context().scene()->clearSelection();
  w.select(gp_Pnt(100, 0, 20));
  w.select(gp_Pnt(0, 0, 20));
  w.run("copy");
  EXPECT_EQ(w.toast(), QStringLiteral("2 Körper kopiert – mit Strg+V einfügen"));
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), QStringLiteral("Tarvik: 2 Körper"));
  const QJsonObject two = QJsonDocument::fromJson(clipboardBytes()).object();
  EXPECT_EQ(two.value("names").toArray(), (QJsonArray{"Links", w.doc().bodyName(ids[1])}));
  EXPECT_EQ(two.value("colors").toArray(), (QJsonArray{QJsonArray{0.72, 0.76, 0.82}, QJsonArray{1, 0, 0}}));
  const TopoDS_Shape compound = io::shapeFromBlob(two.value("brep").toString());
  TopoDS_Iterator member(compound);
  for (const int id : ids) {
    ASSERT_TRUE(member.More());
    EXPECT_LT(
        boxOf(member.Value()).CornerMin().Distance(boxOf(w.doc().finalState.bodies.at(id).shape).CornerMin()),
        1e-6);
    member.Next();
  }
}

TEST(ClipboardBodies, CopyRefusesWithoutABodyAndSkipsBodiesBehindTheRollbackBar) {
  ClipboardWindow w;
  QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
  w.run("copy");
  EXPECT_EQ(w.toast(), QStringLiteral("Zuerst einen Körper auswählen"));
  EXPECT_TRUE(toastWarns(*w.window));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));

  // Both picked; the second box's feature then lies behind the bar.
  w.select(gp_Pnt(0, 0, 20));
  w.select(gp_Pnt(100, 0, 20));
  ASSERT_EQ(w.window->context().scene()->selection().size(), 2);
  w.doc().rollback = 1;
  w.doc().recompute();
  w.run("copy");
  EXPECT_EQ(w.toast(), QStringLiteral("1 Körper kopiert – mit Strg+V einfügen"));

  // While a sketch is edited, copy does nothing and says nothing.
  QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
  w.window->showToast(QStringLiteral("Marke"), false);
  w.window->startSketch(model::datumRef(model::OriginXY));
  ASSERT_TRUE(w.window->context().sketchEditor());
  w.run("copy");
  EXPECT_EQ(w.toast(), QStringLiteral("Marke"));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("vorher"));
}

TEST(ClipboardBodies, PasteAddsOneImportFeatureAtTheCopiedPlacesEachTime) {
  ClipboardWindow w;
  const std::vector<int> ids = w.bodyIds();
  w.doc().bodyNames[ids[0]] = QStringLiteral("Links");
  w.select(gp_Pnt(0, 0, 20));
  w.select(gp_Pnt(100, 0, 20));
  w.run("copy");
  const QByteArray copied = clipboardBytes();
  std::vector<Bnd_Box> boxes;
  for (const int id : ids) boxes.push_back(boxOf(w.doc().finalState.bodies.at(id).shape));

  // Into a new document, after the first was closed.
  w.controller->newDocument();
  w.window->refreshAll();
  w.run("paste");
  ASSERT_EQ(w.doc().features.size(), 1u);
  const model::Feature& pasted = *w.doc().features.front();
  EXPECT_EQ(pasted.type, QStringLiteral("import"));
  EXPECT_EQ(pasted.name, QStringLiteral("Eingefügt"));
  EXPECT_TRUE(pasted.error.isEmpty());
  const QJsonObject source = QJsonDocument::fromJson(copied).object();
  EXPECT_EQ(pasted.params.value("file").toString(), QStringLiteral("Zwischenablage"));
  EXPECT_EQ(pasted.params.value("brep"), source.value("brep"));
  EXPECT_EQ(pasted.params.value("names"), source.value("names"));
  EXPECT_EQ(pasted.params.value("colors"), source.value("colors"));
  EXPECT_EQ(pasted.params.value("split"), QJsonValue(true));
  EXPECT_EQ(w.controller->undoLabel(), QStringLiteral("Einfügen"));
  EXPECT_EQ(w.toast(), QStringLiteral("2 Körper eingefügt – mit „Verschieben“ positionieren"));
  EXPECT_FALSE(toastWarns(*w.window));
  ASSERT_EQ(w.doc().finalState.bodies.size(), 2u);
  auto box = boxes.begin();
  for (const auto& [id, body] : w.doc().finalState.bodies) {
    const Bnd_Box now = boxOf(body.shape);
    EXPECT_LT(now.CornerMin().Distance(box->CornerMin()), 1e-6);
    EXPECT_LT(now.CornerMax().Distance(box->CornerMax()), 1e-6);
    ++box;
    EXPECT_FALSE(w.window->context()
                     .browser()
                     ->findItems(w.doc().bodyName(id), Qt::MatchExactly | Qt::MatchRecursive)
                     .isEmpty());
  }
  EXPECT_EQ(w.doc().bodyName(w.doc().finalState.bodies.begin()->first), QStringLiteral("Links"));

  QTest::qWait(100);
  const QImage screen = grabWidgetImage(w.window.get());
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  EXPECT_TRUE(screen.save(QStringLiteral(TVK_SCREENS_DIR "/paste.png")));

  // Again: a second feature of the same name, a second undo step.
  const int entries = w.controller->entryCount();
  w.run("paste");
  ASSERT_EQ(w.doc().features.size(), 2u);
  EXPECT_EQ(w.doc().features.back()->name, QStringLiteral("Eingefügt"));
  EXPECT_EQ(w.controller->entryCount(), entries + 1);
  EXPECT_EQ(w.controller->undoLabel(), QStringLiteral("Einfügen"));
  EXPECT_EQ(w.doc().finalState.bodies.size(), 4u);
  // Each pasted body gets a name of its own.
  QStringList names;
  for (const auto& entry : w.doc().finalState.bodies) names.append(w.doc().bodyName(entry.first));
  EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << names.join(", ").toStdString();
  EXPECT_TRUE(names.contains(QStringLiteral("Links 2"))) << names.join(", ").toStdString();
}

// The copy lands on its original: it is selected, and "Verschieben" takes
// it and not the original.
TEST(ClipboardBodies, PastedBodyIsSelectedAndMoveTakesIt) {
  ClipboardWindow w;
  const std::vector<int> before = w.bodyIds();
  w.select(gp_Pnt(0, 0, 20));
  w.run("copy");
  w.run("paste");
  ASSERT_EQ(w.doc().finalState.bodies.size(), 3u);
  const int pasted = w.bodyIds().back();
  ASSERT_EQ(std::count(before.begin(), before.end(), pasted), 0);

  const QList<app::Pick> picks = w.window->context().scene()->selection();
  ASSERT_FALSE(picks.isEmpty());
  for (const app::Pick& pick : picks) EXPECT_EQ(pick.id, pasted);
  // Its faces stand for it, as a click on it would.
  EXPECT_EQ(picks.size(), 6);

  w.run("f_move");
  const model::Feature* move = w.doc().findFeature(w.window->context().commandPanel()->featureId);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->type, QStringLiteral("move"));
  EXPECT_EQ(move->params.value("bodies").toArray(), QJsonArray{pasted});
  w.window->context().commandPanel()->cancel();
}

// Names made free against the document and against each other.
TEST(ClipboardBodies, PastedNamesTakeTheNextFreeNumber) {
  ClipboardWindow w;
  const std::vector<int> ids = w.bodyIds();
  w.doc().bodyNames[ids[0]] = QStringLiteral("Körper 1");
  w.doc().bodyNames[ids[1]] = QStringLiteral("Halter");
  const QJsonArray asked{QStringLiteral("Körper 1"),
                         QStringLiteral("Körper 1"),
                         QStringLiteral("Halter"),
                         QStringLiteral("Neu"),
                         QJsonValue(),
                         QStringLiteral("Halter 2")};
  const QJsonArray expected{QStringLiteral("Körper 2"),
                            QStringLiteral("Körper 3"),
                            QStringLiteral("Halter 2"),
                            QStringLiteral("Neu"),
                            QJsonValue(),
                            QStringLiteral("Halter 3")};
  EXPECT_EQ(app::freeBodyNames(w.doc(), asked), expected);
}

TEST(ClipboardBodies, PasteLandsBeforeTheRollbackBarAndIsBuilt) {
  ClipboardWindow w(3);
  w.select(gp_Pnt(0, 0, 20));
  w.run("copy");
  w.doc().rollback = 1;
  w.controller->commit(QStringLiteral("Zeitachse"));
  w.run("paste");
  ASSERT_EQ(w.doc().features.size(), 4u);
  EXPECT_EQ(w.doc().features[1]->name, QStringLiteral("Eingefügt"));
  EXPECT_TRUE(w.doc().features[1]->error.isEmpty());
  EXPECT_EQ(w.doc().rollback, 2);
  EXPECT_EQ(w.doc().finalState.bodies.size(), 2u);
}

TEST(ClipboardBodies, PasteWaitsForEditsAndSaysWhenTheClipboardHoldsNoBodies) {
  ClipboardWindow w;
  w.select(gp_Pnt(0, 0, 20));
  w.run("copy");
  const int entries = w.controller->entryCount();

  // A feature open in the panel, then a sketch being edited: nothing, silently.
  w.window->createFeature(QStringLiteral("box"), {});
  ASSERT_TRUE(w.window->busy());
  const std::size_t features = w.doc().features.size();
  w.window->showToast(QStringLiteral("Marke"), false);
  w.run("paste");
  EXPECT_EQ(w.doc().features.size(), features);
  EXPECT_EQ(w.toast(), QStringLiteral("Marke"));
  w.window->context().commandPanel()->cancel();
  w.window->startSketch(model::datumRef(model::OriginXY));
  ASSERT_TRUE(w.window->context().sketchEditor());
  w.window->showToast(QStringLiteral("Marke"), false);
  w.run("paste");
  EXPECT_EQ(w.toast(), QStringLiteral("Marke"));
  w.window->finishSketch(false);
  EXPECT_EQ(w.controller->entryCount(), entries);

  for (const bool image : {false, true}) {
    if (image)
      QGuiApplication::clipboard()->setImage(QImage(4, 4, QImage::Format_RGB32));
    else
      QGuiApplication::clipboard()->clear();
    w.run("paste");
    EXPECT_EQ(w.toast(), QStringLiteral("Die Zwischenablage enthält keine Tarvik-Körper"));
    EXPECT_TRUE(toastWarns(*w.window));
  }
  EXPECT_EQ(w.controller->entryCount(), entries);
}

QString blobOfBoxes(int count) {
  BRep_Builder builder;
  TopoDS_Compound compound;
  builder.MakeCompound(compound);
  for (int i = 0; i < count; ++i)
    builder.Add(compound, BRepPrimAPI_MakeBox(gp_Pnt(20 * i, 0, 0), 10, 10, 10).Shape());
  return io::shapeToBlob(compound);
}

QByteArray json(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

TEST(ClipboardBodies, HostileClipboardContentsLeaveTheDocumentAlone) {
  ClipboardWindow w;
  const QString good = blobOfBoxes(3);
  QByteArray random(3000, Qt::Uninitialized);
  QRandomGenerator generator(42);
  for (char& c : random) c = char(generator.bounded(256));
  QByteArray packed = QByteArray::fromBase64(good.toLatin1());
  // qCompress's first four bytes declare the inflated size: a lie upwards.
  packed[0] = char(0x7f);
  const QString damaged = QStringLiteral("Die Körper in der Zwischenablage sind beschädigt");
  struct Case {
    const char* label;
    QByteArray bytes;
    QString toast;  // empty: no message
  };
  const Case cases[] = {
      {"no JSON", "kein JSON", {}},
      {"array", "[1,2,3]", {}},
      {"brep a number", R"({"brep":17})", {}},
      {"brep empty", R"({"brep":""})", {}},
      {"random Base64", json({{"brep", QString::fromLatin1(random.toBase64())}}), damaged},
      {"truncated", json({{"brep", good.left(good.size() / 2)}}), damaged},
      {"declared length beyond the data", json({{"brep", QString::fromLatin1(packed.toBase64())}}), damaged},
      {"no body", json({{"brep", blobOfBoxes(0)}}), damaged},
      {"over the limit", QByteArray(300 << 20, ' '),
       QStringLiteral("Die Zwischenablage enthält zu viele Daten")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const QJsonObject before = w.doc().toJson();
    const int entries = w.controller->entryCount();
    w.window->showToast(QStringLiteral("Marke"), false);
    putOnClipboard(c.bytes);
    w.run("paste");
    EXPECT_EQ(w.toast(), c.toast.isEmpty() ? QStringLiteral("Marke") : c.toast);
    EXPECT_EQ(w.doc().toJson(), before);
    EXPECT_EQ(w.controller->entryCount(), entries);
    EXPECT_EQ(w.doc().finalState.bodies.size(), 2u);
  }
  QGuiApplication::clipboard()->clear();

  // Short or odd names and colours: defaults where they fail; the toast counts bodies.
  for (const QJsonArray& colors : {QJsonArray{QJsonArray{1, 0}}, QJsonArray{QJsonArray{"r", "g", "b"}}}) {
    std::set<int> before;
    for (const auto& entry : w.doc().finalState.bodies) before.insert(entry.first);
    putOnClipboard(json({{"brep", good}, {"names", QJsonArray{"A"}}, {"colors", colors}}));
    w.run("paste");
    EXPECT_EQ(w.toast(), QStringLiteral("3 Körper eingefügt – mit „Verschieben“ positionieren"));
    std::vector<int> made;
    for (const auto& entry : w.doc().finalState.bodies)
      if (!before.count(entry.first)) made.push_back(entry.first);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(w.doc().bodyName(made[0]), QStringLiteral("A"));
    for (const int later : {made[1], made[2]})
      EXPECT_TRUE(w.doc().finalState.bodies.at(later).name.startsWith(QStringLiteral("Körper"))) << later;
    EXPECT_EQ(w.doc().appearances.count(made[0]), 0u) << "default colour";
    w.controller->undo();
  }
}

// A copy is read by another program on the X server byte for byte, and what
// another program put there pastes to bodies of the same volumes.
TEST(ClipboardBodies, AnotherProcessReadsTheCopyAndItsDataPastesBack) {
  const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
  if (xclip.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs xclip on an X server";
  ClipboardWindow w;
  w.select(gp_Pnt(0, 0, 20));
  w.select(gp_Pnt(100, 0, 20));
  w.run("copy");
  const QByteArray copied = clipboardBytes();
  std::vector<double> volumes;
  for (const auto& entry : w.doc().finalState.bodies) volumes.push_back(volumeOf(entry.second.shape));

  // The reader waits for this process to answer: the event loop must run.
  QProcess reader;
  reader.start(xclip, {"-o", "-selection", "clipboard", "-t", kFormat});
  ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 20000));
  EXPECT_EQ(reader.exitCode(), 0);
  EXPECT_EQ(reader.readAllStandardOutput(), copied);

  // xclip keeps the clipboard from its own background process.
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  file.write(copied);
  file.flush();
  QGuiApplication::clipboard()->clear();
  QProcess writer;
  writer.start(xclip, {"-i", "-selection", "clipboard", "-t", kFormat, file.fileName()});
  ASSERT_TRUE(QTest::qWaitFor([&] { return writer.state() == QProcess::NotRunning; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor(
      [] {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        return mime && mime->hasFormat(kFormat);
      },
      5000));
  w.controller->newDocument();
  w.window->refreshAll();
  w.run("paste");
  std::vector<double> pasted;
  for (const auto& entry : w.doc().finalState.bodies) pasted.push_back(volumeOf(entry.second.shape));
  ASSERT_EQ(pasted.size(), volumes.size());
  for (std::size_t i = 0; i < volumes.size(); ++i) EXPECT_NEAR(pasted[i], volumes[i], 1e-6);
  // Taking the clipboard back ends the background xclip.
  QGuiApplication::clipboard()->setText(QStringLiteral("Ende"));
  QTest::qWait(50);
}

}  // namespace
}  // namespace tvk::test
