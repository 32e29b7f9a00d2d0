// The milling panel on the shown window: the set-up and operations it keeps
// in the part file, the faces it finds again after model changes, its edits
// with their undo labels, and its place among the side panels.
#include "app/shell/ActiveTools.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Examples.h"
#include "model/Document.h"
#include "tests/app/WheelOver.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/FileFixtures.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::CamPanelWidget;

// Reads the live document, not the panel, so it shows what an edit really wrote. A missing or
// mistyped "ops" comes back as an empty array, which lets tests call this before an operation
// exists.
QJsonArray opsOf(const app::MainWindow& window) {
  return window.context().document()->document().cam.value(QStringLiteral("ops")).toArray();
}

// A row beyond the end gives an undefined value and so an empty object: a wrong row shows up as a
// failed comparison, not as a crash.
QJsonObject toolOf(const app::MainWindow& window, int row) {
  return opsOf(window).at(row).toObject().value(QStringLiteral("tool")).toObject();
}

// Deletion through deleteLater waits for the event loop, which these tests do not return to after
// closing a panel. Naming DeferredDelete explicitly delivers those events here, so that a closed
// panel is gone before its pointer is checked or another one is opened.
void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Both halves feed hand-written JSON to the static functions of the panel, so no window is needed.
// The first half pins the default of a tool key, the second the text of a list row.
TEST(CamPanel, ToolsAndListTextsReadMissingOrMistypedKeysAsDefaults) {
  struct ToolCase {
    const char* json;
    int no, type;
    double d, stepover;
  };
  // A key falls back on its own and nothing is converted: the string "4" does not become 4, and
  // true does not become type 1. A whole number written as 6.0 is accepted as 6, while 2.5 gives
  // the default 1 instead of being rounded.
  for (const ToolCase& c :
       {ToolCase{"{}", 1, 0, 6, 0.45},
        ToolCase{R"({"no": 6.0, "type": 1, "d": 8, "stepover": 0.6})", 6, 1, 8, 0.6},
        ToolCase{R"({"no": "4", "type": true, "d": "8", "stepover": null})", 1, 0, 6, 0.45},
        ToolCase{R"({"no": 2.5, "d": [1]})", 1, 0, 6, 0.45}}) {
    SCOPED_TRACE(c.json);
    const cam::Tool t = CamPanelWidget::readTool(QJsonDocument::fromJson(c.json).object());
    EXPECT_EQ(t.no, c.no);
    EXPECT_EQ(t.type, c.type);
    EXPECT_DOUBLE_EQ(t.d, c.d);
    EXPECT_DOUBLE_EQ(t.stepover, c.stepover);
    // None of the cases has a feed or rpm key, so these two are expected at their defaults
    // throughout.
    EXPECT_DOUBLE_EQ(t.feed, 800);
    EXPECT_DOUBLE_EQ(t.rpm, 9000);
  }
  const QJsonObject written = CamPanelWidget::writeTool({3, 1, 6.5, 150, 150, 2000, 2, 0.45});
  // QJsonObject returns its keys sorted, so the expected list is alphabetical. Comparing the whole
  // list catches an extra key as well as a lost one.
  EXPECT_EQ(written.keys(),
            (QStringList{"d", "feed", "no", "plunge", "rpm", "stepdown", "stepover", "type"}));
  // The number has to be stored as a JSON number, because readTool replaces a string by the
  // default and would turn tool 3 into tool 1.
  EXPECT_TRUE(written.value("no").isDouble());
  EXPECT_EQ(CamPanelWidget::readTool(written).d, 6.5);

  struct LabelCase {
    const char* json;
    const char* label;
  };
  // The cases also cover what is left out. Without "kind" the row reads as face milling, without
  // "outside" a contour counts as outer, and an empty or absent face list drops the last part. An
  // unknown kind such as 7 leaves the name blank, so the label begins with the separator.
  // Diameters use the decimal comma and no trailing zeros.
  for (const LabelCase& c :
       {LabelCase{R"({"kind": 1, "outside": false, "tool": {"no": 4, "d": 8}, "faces": [{}, {}]})",
                  "Kontur innen · T4 Schaftfräser ⌀8 · 2 Fläche(n)"},
        LabelCase{R"({"kind": 1, "tool": {"no": 2}, "faces": [{}]})",
                  "Kontur außen · T2 Schaftfräser ⌀6 · 1 Fläche(n)"},
        LabelCase{R"({"tool": {"no": 1, "d": 40}, "faces": []})", "Planfräsen · T1 Schaftfräser ⌀40"},
        LabelCase{R"({"kind": 2, "tool": {"no": 2, "d": 6}, "faces": [{}, {}, {}]})",
                  "Tasche · T2 Schaftfräser ⌀6 · 3 Fläche(n)"},
        LabelCase{R"({"kind": 3, "tool": {"no": 3, "type": 1, "d": 6.5}, "faces": [{}]})",
                  "Bohren · T3 Bohrer ⌀6,5 · 1 Fläche(n)"},
        LabelCase{R"({"kind": 7, "tool": "x"})", " · T1 Schaftfräser ⌀6"}}) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(CamPanelWidget::operationLabel(QJsonDocument::fromJson(c.json).object()),
              QString::fromUtf8(c.label));
  }
}

TEST(CamPanel, FieldsShowTheBlockAndTheEditorFollowsTheKind) {
  auto window = shownWindow();
  addBox(*window, 0, 0, 40);
  // The block goes into the document before the panel is opened, so the fields below can have
  // their values only by reading it.
  window->context().document()->document().cam = QJsonDocument::fromJson(R"({
    "origin": 1, "margin": 4.5, "dialect": "fanuc", "ops": [
      {"kind": 0, "tool": {"no": 1, "d": 40, "stepover": 0.7}, "depth": 1},
      {"kind": 1, "outside": true, "tool": {"no": 2, "d": 8}, "allowance": 0.3},
      {"kind": 2, "tool": {"no": 2, "d": 8}},
      {"kind": 3, "tool": {"no": 3, "type": 1, "d": 5}, "peck": 4}]})")
                                                     .object();
  CamPanelWidget* panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->dialectChoice->currentText(), QStringLiteral("Fanuc / Haas"));
  EXPECT_EQ(panel->originChoice->currentText(), QStringLiteral("Oberseite, Mitte"));
  EXPECT_EQ(panel->marginField->text(), QStringLiteral("4,50 mm"));
  EXPECT_EQ(panel->operationList->count(), 4);
  EXPECT_EQ(panel->operationList->currentRow(), 0);
  // The document holds the side step as a fraction of the diameter and the field shows percent:
  // 0.7 becomes 70.
  EXPECT_EQ(panel->valueFields[CamPanelWidget::Stepover]->value(), 70);

  // Side step for face milling and pocket, depth for face milling and
  // contour, peck for drilling; the rest always.
  struct KindCase {
    int row;
    bool stepover, depth, peck;
  };
  // The operations above are listed in the order of their kinds, so the row number here is also
  // the kind.
  for (const KindCase& c : {KindCase{0, true, true, false}, KindCase{1, false, true, false},
                            KindCase{2, true, false, false}, KindCase{3, false, false, true}}) {
    SCOPED_TRACE(c.row);
    panel->operationList->setCurrentRow(c.row);
    EXPECT_TRUE(panel->operationEditor->isEnabled());
    EXPECT_EQ(panel->valueFields[CamPanelWidget::Stepover]->isEnabled(), c.stepover);
    EXPECT_EQ(panel->valueFields[CamPanelWidget::Depth]->isEnabled(), c.depth);
    EXPECT_EQ(panel->valueFields[CamPanelWidget::Peck]->isEnabled(), c.peck);
    for (int f : {CamPanelWidget::Diameter, CamPanelWidget::Feed, CamPanelWidget::Allowance})
      EXPECT_TRUE(panel->valueFields[std::size_t(f)]->isEnabled());
  }
  // The drill keeps its type through an edit; the side step is written in
  // parts of the diameter.
  EXPECT_EQ(panel->valueFields[CamPanelWidget::Peck]->value(), 4);
  // Row 3, the drill, is still selected from the last pass of the loop. Its side step field is
  // disabled, but setValue works on a disabled field too. setValue does not emit editingFinished,
  // hence the explicit signal, as after typing. 60 percent must arrive as 0.6.
  panel->valueFields[CamPanelWidget::Stepover]->setValue(60);
  Q_EMIT panel->valueFields[CamPanelWidget::Stepover]->editingFinished();
  EXPECT_EQ(toolOf(*window, 3).value("type").toInt(), 1);
  EXPECT_DOUBLE_EQ(toolOf(*window, 3).value("stepover").toDouble(), 0.6);
  EXPECT_EQ(window->context().document()->undoLabel(), QStringLiteral("CAM-Operation ändern"));

  // A dialect the panel does not know shows the first entry.
  panel->closed();
  // The old panel must be gone before the next call of camPanel, otherwise the open one could be
  // handed back with the dialect it had already read.
  settle();
  // This differs from the known "fanuc" in its capital letter alone, so the lookup has to respect
  // case.
  window->context().document()->document().cam.insert(QStringLiteral("dialect"), QStringLiteral("Fanuc"));
  panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->dialectChoice->currentText(), QStringLiteral("LinuxCNC"));
}

// Runs a chain of edits on one part and checks it three ways: one undo entry with the right label
// per edit, the exact earlier block on undo, and the exact keys in the saved file.
TEST(CamPanel, EditsCommitUnderTheirLabelsAndUndoBringsTheBlockBack) {
  auto window = shownWindow();
  app::DocumentController* controller = window->context().document();
  const int plate = addImportedBody(*window, drilledPlate(100, 60, 10, {{20, 20, 5}, {50, 30, 8}}), "Platte");
  CamPanelWidget* panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(controller->document().cam.isEmpty()) << "opening writes nothing";

  // Each kind that needs faces refuses without them, and nothing is committed.
  struct Refusal {
    int kind;
    const char* toast;
  };
  // Taken once before the three refusals, so that a commit by one of them would show in the
  // comparison after the loop.
  const int entries = controller->entryCount();
  for (const Refusal& r : {Refusal{1, "Zuerst eine ebene Fläche wählen, deren Umriss abgefahren wird"},
                           Refusal{2, "Zuerst den Boden der Tasche im 3D-Fenster wählen"},
                           Refusal{3, "Zuerst die Bohrungen (Zylinderflächen) im 3D-Fenster wählen"}}) {
    window->context().toast()->hide();
    panel->addOperation(r.kind, true);
    EXPECT_EQ(toastText(*window), QString::fromUtf8(r.toast));
    EXPECT_TRUE(toastWarns(*window));
  }
  EXPECT_EQ(controller->entryCount(), entries);
  EXPECT_TRUE(controller->document().cam.isEmpty());

  // One user action together with the undo label it must leave. The loop below expects exactly one
  // new entry from it.
  struct Step {
    const char* label;
    std::function<void()> edit;
  };
  // Element i is the block as it was just before step i. It serves twice: to look at an operation
  // that a later step deletes, and as the expected result of each undo.
  std::vector<QJsonObject> before;
  // The steps build on each other and cannot be reordered. The drilling comes second and so gets
  // tool number 2, the feed edit reaches the drilling because a new operation becomes the selected
  // one, and the deletion of row 0 removes the face milling and leaves the drilling there.
  const std::vector<Step> steps = {
      {"CAM-Einrichtung",
       [&] {
         panel->marginField->setValue(3);
         Q_EMIT panel->marginField->editingFinished();
       }},
      {"CAM-Operation Planfräsen", [&] { panel->addOperation(0, true); }},
      {"CAM-Operation Bohren",
       [&] {
         // The 5 mm hole is put first on purpose: the drill takes its diameter from the first
         // picked face, so the result must be 5 and not 8.
         selectFaces(*window, plate,
                     {holeFaces(bodyShape(*window, plate), 5).front(),
                      holeFaces(bodyShape(*window, plate), 8).front()});
         panel->addOperation(3, true);
       }},
      {"CAM-Operation ändern",
       [&] {
         panel->valueFields[CamPanelWidget::Feed]->setValue(120);
         Q_EMIT panel->valueFields[CamPanelWidget::Feed]->editingFinished();
       }},
      {"CAM-Operation löschen",
       [&] {
         panel->operationList->setCurrentRow(0);
         panel->deleteOperation();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    before.push_back(controller->document().cam);
    const int count = controller->entryCount();
    step.edit();
    EXPECT_EQ(controller->entryCount(), count + 1);
    EXPECT_EQ(controller->undoLabel(), QString::fromUtf8(step.label));
  }
  // The face milling's tool, and the drill sized by the first selected hole.
  const QJsonObject mill = before[2].value("ops").toArray().at(0).toObject().value("tool").toObject();
  // Read from before[2], the block between the face milling and the drilling step, since the live
  // block has lost this operation by now.
  EXPECT_EQ(mill, CamPanelWidget::writeTool({1, 0, 40, 1500, 250, 9000, 1, 0.7}));
  const QJsonObject drill = toolOf(*window, 0);
  // The 120 is the feed set in the fourth step. The number stays 2 although tool 1 was deleted, so
  // a deletion does not renumber the tools that remain.
  EXPECT_EQ(drill, CamPanelWidget::writeTool({2, 1, 5, 120, 150, 2000, 2, 0.45}));
  EXPECT_EQ(opsOf(*window).at(0).toObject().value("faces").toArray().size(), 2);
  EXPECT_EQ(panel->operationList->item(0)->text(), QStringLiteral("Bohren · T2 Bohrer ⌀5 · 2 Fläche(n)"));

  // A set-up edit that changes nothing adds nothing.
  const int count = controller->entryCount();
  // The field still holds the 3 from the first step. Leaving a field without changing it must not
  // fill the undo list.
  Q_EMIT panel->marginField->editingFinished();
  EXPECT_EQ(controller->entryCount(), count);

  // Undo steps back through the blocks in turn.
  for (auto it = before.rbegin(); it != before.rend(); ++it) {
    // The first pass expects the block with both operations, and the last one, the fifth, the
    // empty block from before the margin was set.
    controller->undo();
    EXPECT_EQ(controller->document().cam, *it);
  }

  // The saved part holds exactly the keys the edits write.
  for (int i = 0; i < int(before.size()); ++i) controller->redo();
  const TempDir dir;
  const QString path = dir.file(QStringLiteral("platte.tvpart"));
  ASSERT_TRUE(controller->saveFile(path));
  const QJsonObject cam = QJsonDocument::fromJson(readAll(path)).object().value("cam").toObject();
  // No step touched the origin or the dialect, yet both keys are there: the edits write the full
  // set-up, with the current choices as values. The body is the plate whose holes were picked.
  EXPECT_EQ(cam.keys(), (QStringList{"body", "dialect", "margin", "ops", "origin"}));
  EXPECT_EQ(cam.value("body").toInt(), plate);
  EXPECT_EQ(cam.value("dialect").toString(), QStringLiteral("linuxcnc"));
  EXPECT_EQ(cam.value("margin").toDouble(), 3);
  EXPECT_EQ(cam.value("origin").toInt(), 0);
  ASSERT_EQ(cam.value("ops").toArray().size(), 1);
  const QJsonObject op = cam.value("ops").toArray().at(0).toObject();
  EXPECT_EQ(op.keys(), (QStringList{"allowance", "depth", "faces", "kind", "outside", "peck", "tool"}));
  EXPECT_EQ(op.value("kind").toInt(), 3);
  // The flag passed to addOperation is stored for a drilling as well, where there is no contour to
  // put on one side.
  EXPECT_EQ(op.value("outside").toBool(), true);
  EXPECT_EQ(op.value("depth").toDouble(), 0);
  EXPECT_EQ(op.value("tool").toObject(), drill);
  // A face is kept as a reference with its body and an object under "sig", not as geometry. That
  // is what allows it to be looked up again after the model has changed.
  for (const QJsonValue& ref : op.value("faces").toArray()) {
    EXPECT_EQ(ref.toObject().value("kind").toString(), QStringLiteral("face"));
    EXPECT_EQ(ref.toObject().value("body").toInt(), plate);
    EXPECT_TRUE(ref.toObject().value("sig").isObject());
  }
}

// The tool numbers: an equal tool keeps its number, a new one gets a number
// nobody uses, and an edit cannot put two tools under one number.
TEST(CamPanel, ToolNumbersNeverNameTwoTools) {
  auto window = shownWindow();
  app::DocumentController* controller = window->context().document();
  const int plate = addImportedBody(*window, drilledPlate(100, 60, 10, {{20, 20, 5}}), "Platte");
  const int block = addBox(*window, 200, 0, 20);
  CamPanelWidget* panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);
  const auto top = [&](int body) {
    return facesWhere(bodyShape(*window, body), [](const BRepAdaptor_Surface& s) {
      return s.GetType() == GeomAbs_Plane && s.Plane().Axis().Direction().Z() > 0.999;
    });
  };
  // Face milling needs no picked faces, so this works with nothing selected. It takes number 1
  // with the 40 mm cutter and forces the contour's different cutter to number 2.
  panel->addOperation(0, true);
  selectFaces(*window, plate, top(plate));
  panel->addOperation(1, true);
  EXPECT_EQ(toolOf(*window, 1).value("no").toInt(), 2);
  // The last picked face decides the body, and the body choice follows it.
  selectFaces(*window, plate, top(plate));
  selectFaces(*window, block, top(block), true);
  panel->addOperation(1, false);
  // Inside or outside belongs to the operation and not to the tool, so this contour shares number
  // 2 with the one before.
  EXPECT_EQ(toolOf(*window, 2).value("no").toInt(), 2) << "the same 6 mm cutter";
  EXPECT_EQ(controller->document().cam.value("body").toInt(), block);
  EXPECT_EQ(panel->bodyChoice->currentData().toInt(), block);
  // The newest entry has the set-up label and not that of an operation, because this contour also
  // moved the set-up from the plate to the block.
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("CAM-Einrichtung"));

  // [T1 face mill ⌀40, T2 contour ⌀6, T2 contour ⌀6]: without the face
  // milling a new drill must not take the number 2 of the end mill.
  panel->operationList->setCurrentRow(0);
  panel->deleteOperation();
  selectFaces(*window, plate, holeFaces(bodyShape(*window, plate), 5));
  panel->addOperation(3, true);
  // Number 2 is in use by both contours, so the drill gets 3. Number 1 is free again after the
  // deletion, but it is not handed out a second time here.
  EXPECT_EQ(toolOf(*window, 2).value("no").toInt(), 3);

  // The contour cannot take the drill's number.
  panel->operationList->setCurrentRow(0);
  const int count = controller->entryCount();
  // The whole block is kept for comparison, because a change written without a commit would not
  // show in the entry count.
  const QJsonObject cam = controller->document().cam;
  window->context().toast()->hide();
  panel->toolNumberField->setValue(3);
  Q_EMIT panel->toolNumberField->editingFinished();
  EXPECT_EQ(toastText(*window), QStringLiteral("Werkzeug Nr. 3 ist schon ein anderes Werkzeug (Bohrer ⌀5)"));
  EXPECT_TRUE(toastWarns(*window));
  // The refused number must not stay in the field, or the editor would show 3 while the document
  // still has 2.
  EXPECT_EQ(panel->toolNumberField->value(), 2);
  EXPECT_EQ(controller->entryCount(), count);
  EXPECT_EQ(controller->document().cam, cam);
  // Another number of its own is fine.
  panel->toolNumberField->setValue(5);
  Q_EMIT panel->toolNumberField->editingFinished();
  EXPECT_EQ(toolOf(*window, 0).value("no").toInt(), 5);
}

// A hole whose place a parameter drives is found again; one whose feature is
// gone is reported, and so are an empty list and a body that is gone.
TEST(CamPanel, RefreshFindsTheFacesAgainOrSaysWhy) {
  auto window = shownWindow();
  app::DocumentController* controller = window->context().document();
  // This reference is held across the commits below, and the test edits parameters and features
  // through it.
  model::Document& doc = controller->document();
  doc.parameters.push_back({QStringLiteral("lochX"), QStringLiteral("20 mm"), QStringLiteral("mm"), {}});
  const int plate = addPrimitive(
      *window, QStringLiteral("box"),
      {{"x", "50 mm"}, {"y", "30 mm"}, {"length", "100 mm"}, {"width", "60 mm"}, {"height", "10 mm"}});
  // The hole's x is the name of the parameter and not a number, so changing the parameter moves
  // the hole without touching the feature. The cylinder is 30 mm high against 10 mm of plate.
  doc.addFeature(QStringLiteral("cylinder"),
                 {{"x", "lochX"}, {"y", "30 mm"}, {"diameter", "6 mm"}, {"height", "30 mm"}, {"op", "cut"}},
                 -1);
  controller->commit(QStringLiteral("Bohrung"));
  // Makes sure the cut really produced one 6 mm cylinder face. Otherwise the later failures to
  // find it would prove nothing.
  ASSERT_EQ(holeFaces(bodyShape(*window, plate), 6).size(), 1u);
  CamPanelWidget* panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);

  // Turns the success flag and output arguments of refresh into one optional value. The set-up and
  // the body are dropped, while the reason for a failure reaches the caller through the argument.
  const auto refreshed = [&](QString& error) {
    cam::Setup setup;
    std::vector<cam::Operation> ops;
    TopoDS_Shape body;
    return panel->refresh(setup, ops, body, error) ? std::optional(ops) : std::nullopt;
  };
  QString error;
  EXPECT_FALSE(refreshed(error));
  EXPECT_EQ(error, QStringLiteral("Noch keine Operationen"));

  selectFaces(*window, plate, holeFaces(bodyShape(*window, plate), 6));
  panel->addOperation(3, true);
  // The first pass keeps the hole where it was when it was picked, the second moves it by 15 mm.
  // The operation is not created again in between, so its stored reference has to lead to the new
  // place.
  for (const double x : {20.0, 35.0}) {
    SCOPED_TRACE(x);
    doc.parameters.front().expr = QString::number(x) + QStringLiteral(" mm");
    controller->commit(QStringLiteral("Parameter"));
    const auto ops = refreshed(error);
    ASSERT_TRUE(ops) << error.toStdString();
    ASSERT_EQ(ops->front().faces.size(), 1u);
    // The position is read from the face that was found. A face left over from the old model would
    // still give 20 in the second pass.
    EXPECT_NEAR(BRepAdaptor_Surface(ops->front().faces.front()).Cylinder().Location().X(), x, 1e-6);
    EXPECT_TRUE(panel->computePaths());
    ASSERT_EQ(panel->toolpaths().front().holes.size(), 1u);
    EXPECT_NEAR(panel->toolpaths().front().holes.front().x, x, 1e-6);
  }

  // The cylinder was added last, so this removes the hole and leaves the plate. The body is still
  // found and the face is not.
  doc.features.pop_back();
  controller->commit(QStringLiteral("Bohrung löschen"));
  EXPECT_FALSE(refreshed(error));
  EXPECT_EQ(error, QStringLiteral("Bohren: eine Fläche wurde im geänderten Modell nicht wiedergefunden – "
                                  "Operation neu anlegen"));
  EXPECT_FALSE(panel->computePaths());
  // The successful computation in the loop had left toolpaths behind. A failed one must not leave
  // the old preview on show.
  EXPECT_TRUE(panel->previewObjects().empty());

  // Now the face and the body are both missing. The message names the body, so that check comes
  // before the search for faces.
  doc.features.clear();
  controller->commit(QStringLiteral("Alles löschen"));
  EXPECT_FALSE(refreshed(error));
  EXPECT_EQ(error, QStringLiteral("Bauteil wählen"));
}

TEST(CamPanel, AMalformedBlockOpensAsNoOperationsAndIsKeptOnSaving) {
  auto window = shownWindow();
  app::DocumentController* controller = window->context().document();
  addBox(*window, 0, 0, 20);
  const TempDir dir;
  const QString path = dir.file(QStringLiteral("cam.tvpart"));
  // Saves and reads the file back. An empty optional means that the file has no "cam" key at all,
  // which differs from a key with an empty or odd value.
  const auto savedCam = [&]() -> std::optional<QJsonValue> {
    EXPECT_TRUE(controller->saveFile(path));
    const QJsonObject part = QJsonDocument::fromJson(readAll(path)).object();
    return part.contains("cam") ? std::optional(part.value("cam")) : std::nullopt;
  };
  // Opening the panel on a part without CAM writes nothing into it.
  ASSERT_NE(camPanel(*window), nullptr);
  EXPECT_FALSE(savedCam());
  window->context().camPanel()->closed();
  settle();

  // Four of the values have the wrong type. The origin is a number, but 7 lies outside the
  // choices, so the range is tested along with the types.
  const QJsonObject hostile =
      QJsonDocument::fromJson(
          R"({"ops": "Planfräsen", "body": "1", "margin": "9", "origin": 7, "dialect": 3})")
          .object();
  controller->document().cam = hostile;
  controller->commit(QStringLiteral("Import"));
  CamPanelWidget* panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->operationList->count(), 0);
  EXPECT_FALSE(panel->operationEditor->isEnabled());
  // The string "9" is not read as a number, so the field shows the default margin of 2.
  EXPECT_EQ(panel->marginField->value(), 2);
  EXPECT_EQ(panel->originChoice->currentIndex(), 0);
  EXPECT_EQ(panel->dialectChoice->currentIndex(), 0);
  EXPECT_FALSE(panel->computePaths());
  EXPECT_TRUE(panel->messageLabel->text().contains(QStringLiteral("Noch keine Operationen")));
  // The panel showed defaults for these values but must not write them back: opening it and a
  // failed computation leave the block as it came in.
  EXPECT_EQ(savedCam(), QJsonValue(hostile));
  // Loads the file that savedCam has just written, so the odd block is also shown not to hinder
  // opening the part.
  ASSERT_TRUE(controller->openFile(path));
  EXPECT_EQ(controller->document().cam, hostile);
  EXPECT_FALSE(controller->document().finalState.bodies.empty());
}

TEST(CamPanel, OpensInItsSpotAndClosesLikeTheOtherSidePanels) {
  auto window = shownWindow();
  window->buildExample(QStringLiteral("bracket"));
  // Two window heights, each paired with its own way of closing: Escape at 820 and the title
  // button at 1040.
  for (const QSize size : {QSize(1300, 820), QSize(1400, 1040)}) {
    SCOPED_TRACE(size.height());
    window->resize(size);
    QTest::qWait(50);
    // The guarded pointer turns null when the panel is destroyed, which tells a deleted panel from
    // one that is merely hidden.
    QPointer<CamPanelWidget> panel = camPanel(*window);
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(window->context().camPanel(), panel.data());
    // Opening it while it is open must return the same panel. The count below rules out a second
    // one stacked on the first.
    EXPECT_EQ(window->openCamPanel(), panel.data());
    EXPECT_EQ(window->context().viewerArea()->findChildren<CamPanelWidget*>().size(), 1);
    EXPECT_EQ(panel->pos(), QPoint(14, 14));
    // The 28 is the 14 pixel offset above and below. The area's height is first held between 348
    // and 848, so the panel stays between 320 and 820: an area of 700 gives 672, one of 900 gives
    // 820.
    EXPECT_EQ(panel->height(), std::clamp(window->context().viewerArea()->height(), 348, 848) - 28);
    EXPECT_EQ(panel->width(), 360);
    if (size.height() == 820) {
      QTest::keyClick(window.get(), Qt::Key_Escape);
    } else {
      QToolButton* close = panel->findChild<QToolButton*>(QStringLiteral("TitleButton"));
      ASSERT_NE(close, nullptr);
      close->click();
    }
    settle();
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(window->context().camPanel(), nullptr);
  }
  // A feature panel takes its place.
  QPointer<CamPanelWidget> panel = camPanel(*window);
  window->context().commands().action(QStringLiteral("f_box"))->trigger();
  settle();
  EXPECT_TRUE(panel.isNull());
  EXPECT_EQ(window->context().camPanel(), nullptr);
}

// A body read from an STL file is triangles without surfaces: the example,
// a picked face and the computation each refuse it with a warning naming the
// body, and nothing is committed or computed.
TEST(CamPanel, AMeshBodyIsRefusedWithAWarningAndNothingIsComputed) {
  const TempDir dir;
  const QString stl = dir.file(QStringLiteral("netz.stl"));
  ASSERT_TRUE(writeBoxes(stl, {QStringLiteral("Netz")}));
  auto window = shownWindow();
  window->importFile(stl);
  app::DocumentController* controller = window->context().document();
  ASSERT_EQ(controller->document().finalState.bodies.size(), 1u);
  const int body = controller->document().finalState.bodies.begin()->first;
  const QString name = controller->document().bodyName(body);
  // One text is expected from all three ways in, with the body's name taken from the document.
  const QString refusal = QStringLiteral(
                              "„%1“ ist ein Netzkörper – für CAM zuerst mit „Netz → Volumenkörper“ in einen "
                              "Volumenkörper umwandeln")
                              .arg(name);
  CamPanelWidget* panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);
  const int entries = controller->entryCount();

  panel->createExample();
  EXPECT_EQ(toastText(*window), refusal);
  EXPECT_EQ(panel->failureText(), refusal);
  EXPECT_TRUE(opsOf(*window).isEmpty());
  EXPECT_EQ(controller->entryCount(), entries);

  // The next refusal has the same wording, so the toast is blanked first. Otherwise the old text
  // would pass the check even if addOperation said nothing.
  window->showToast(QString(), false);
  std::vector<TopoDS_Face> faces;
  for (TopExp_Explorer ex(bodyShape(*window, body), TopAbs_FACE); ex.More(); ex.Next())
    faces.push_back(TopoDS::Face(ex.Current()));
  ASSERT_FALSE(faces.empty());
  selectFaces(*window, body, {faces.front()});
  panel->addOperation(1, true);
  EXPECT_EQ(toastText(*window), refusal);
  EXPECT_TRUE(opsOf(*window).isEmpty());
  EXPECT_EQ(controller->entryCount(), entries);

  // A block that already names the body, as a part file may bring it.
  window->showToast(QString(), false);
  // Written straight into the document, because addOperation has just been shown to refuse this
  // body. The computation therefore has to make the check itself.
  controller->document().cam = QJsonObject{
      {"body", body}, {"ops", QJsonArray{QJsonObject{{"kind", 0}, {"tool", CamPanelWidget::writeTool({})}}}}};
  controller->commit(QStringLiteral("CAM"));
  EXPECT_FALSE(panel->computePaths());
  EXPECT_EQ(toastText(*window), refusal);
  EXPECT_TRUE(panel->toolpaths().empty());
  EXPECT_TRUE(panel->previewObjects().empty());
  // The return value alone is not enough: a refused export must not leave an empty or partial file
  // behind either.
  EXPECT_FALSE(panel->writeGcodeFile(dir.file(QStringLiteral("netz.ngc"))));
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("netz.ngc"))));
}

TEST(CamPanel, ScreenshotWithFourOperations) {
  auto window = shownWindow();
  window->resize(1300, 900);
  window->buildExample(QStringLiteral("bracket"));
  const int body = window->context().document()->document().finalState.bodies.begin()->first;
  CamPanelWidget* panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);
  panel->createExample();
  const std::vector<TopoDS_Face> flat =
      facesWhere(bodyShape(*window, body), [](const BRepAdaptor_Surface& s) {
        // Takes horizontal planes whichever way their axis points, so the absolute value is
        // compared. The small tolerance allows for rounding in the direction.
        return s.GetType() == GeomAbs_Plane && std::abs(s.Plane().Axis().Direction().Z()) > 0.999;
      });
  ASSERT_FALSE(flat.empty());
  selectFaces(*window, body, {flat.front()});
  panel->addOperation(1, false);
  // Clears the picked face so that its highlight does not appear in the picture. The argument
  // skips an immediate redraw.
  window->context().viewer()->context->ClearSelected(false);
  // One contour was added by hand, so the example itself must have brought three operations.
  ASSERT_EQ(panel->operationList->count(), 4);
  panel->operationList->setCurrentRow(0);
  QTest::qWait(100);
  // Every row label and suffix fits its field.
  for (QLabel* label : panel->operationEditor->findChildren<QLabel*>())
    EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
  // A field narrower or lower than its size hint would cut off its number or unit, which the
  // picture shows only to someone who looks at it.
  for (QDoubleSpinBox* field : panel->valueFields) {
    EXPECT_GE(field->width(), field->sizeHint().width()) << field->suffix().toStdString();
    EXPECT_GE(field->height(), field->sizeHint().height()) << field->suffix().toStdString();
  }
  EXPECT_TRUE(window->grab().save(screenshotPath(QStringLiteral("cam-panel.png"))));
}

// Scrolling the panel with the wheel passes over its fields ("Zustellung"
// stays 2 mm); that a field clicked into takes it is the theme's test.
TEST(CamPanel, TheWheelScrollsThePanelPastItsFields) {
  auto window = shownWindow();
  window->resize(1280, 720);
  window->buildExample(QStringLiteral("bracket"));
  CamPanelWidget* panel = camPanel(*window);
  ASSERT_NE(panel, nullptr);
  panel->createExample();
  panel->operationList->setCurrentRow(0);
  QTest::qWait(50);
  QScrollBar* bar = panel->scroll->verticalScrollBar();
  // Without anything to scroll the wheel could not move the bar, and the test would say nothing
  // about the fields. The low window height is chosen for this.
  ASSERT_GT(bar->maximum(), 0) << "the panel scrolls at this height";
  QDoubleSpinBox* stepdown = panel->valueFields[CamPanelWidget::Stepdown];
  panel->scroll->ensureWidgetVisible(stepdown);
  const double depth = stepdown->value();
  const int scrolled = bar->value();
  // Bringing the field into view may already have moved the bar, so room must be left for the
  // downward turn that follows.
  ASSERT_LT(scrolled, bar->maximum());
  wheelOver(stepdown, -1);
  // Both halves are needed: the value must stay, and the turn must reach the scroll area instead
  // of being lost in the field.
  EXPECT_EQ(stepdown->value(), depth);
  EXPECT_GT(bar->value(), scrolled);
}

}  // namespace
}  // namespace tvk::test
