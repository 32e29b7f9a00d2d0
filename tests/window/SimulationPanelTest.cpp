// The simulation panel on the shown window: the study records it keeps in
// the part file with their undo steps, the supports and loads it asks for,
// the engine's study it builds from the model as it is now, and its runs on
// a worker (synthetic results through the injected runner).
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/simulation/StudyRecords.h"
#include "model/Document.h"
#include "model/MaterialLibrary.h"
#include "tests/support/TestSupport.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/SimulationFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

using app::SimulationPanelWidget;

// Returns a copy of the document's study records, so a value taken earlier stays as it was when
// the document changes or is replaced. The save and reload check below relies on that.
QJsonArray studiesOf(const app::MainWindow& window) {
  return window.context().document()->document().simulations;
}

// An index past the end gives an empty object instead of stopping the test, because QJsonArray::at
// answers undefined there. A missing study therefore shows up as missing keys in the comparison
// that follows.
QJsonObject study(const app::MainWindow& window, int i) {
  return studiesOf(window).at(i).toObject();
}

// A study that is missing or has no "loads" key reads as an empty array, so tests check the size
// before they trust an index.
QJsonArray loadsOf(const app::MainWindow& window, int i) {
  return study(window, i).value(QStringLiteral("loads")).toArray();
}

// Texts in row order; the tests use the row number as the index of the load in the study record.
QStringList listTexts(const QListWidget& list) {
  QStringList texts;
  for (int i = 0; i < list.count(); ++i) texts << list.item(i)->text();
  return texts;
}

// The menu is never popped up here. Its aboutToShow signal is sent by hand, so that whatever fills
// the menu for the current study type runs before the actions are read.
QStringList addMenuTexts(SimulationPanelWidget& panel) {
  QMenu* menu = panel.addButton->menu();
  Q_EMIT menu->aboutToShow();
  QStringList texts;
  for (QAction* action : menu->actions()) texts << action->text();
  return texts;
}

// The planar face of the body that lies in its lowest y plane.
TopoDS_Face frontFace(const TopoDS_Shape& body) {
  // The boxes are computed from the geometry, not from a triangulation (the last argument is
  // false), so the result does not depend on whether the body was already meshed for display.
  Bnd_Box whole;
  BRepBndLib::Add(body, whole, false);
  const double y0 = whole.CornerMin().Y();
  for (const TopoDS_Face& face :
       facesWhere(body, [](const BRepAdaptor_Surface& s) { return s.GetType() == GeomAbs_Plane; })) {
    // Two conditions pick the face: it has no extent in y, and it lies at the body's lowest y. For
    // a box from y = 0 to 40, the side faces fail the first (extent 40) and the back face fails
    // the second (y = 40). The 1e-3 allows for the small tolerance gap that bounding boxes carry.
    Bnd_Box box;
    BRepBndLib::Add(face, box, false);
    if (std::abs(box.CornerMax().Y() - box.CornerMin().Y()) < 1e-3 &&
        std::abs(box.CornerMin().Y() - y0) < 1e-3)
      return face;
  }
  // A body without such a face gives a null face, which the caller has to expect.
  return {};
}

// All planar faces in the order facesWhere finds them. Tests use the indices only to get different
// faces of a box; which side faces[0] lies on is not assumed.
std::vector<TopoDS_Face> planarFaces(const app::MainWindow& window, int bodyId) {
  return facesWhere(bodyShape(window, bodyId),
                    [](const BRepAdaptor_Surface& s) { return s.GetType() == GeomAbs_Plane; });
}

// Answers the panel's input dialogs in turn; an empty answer cancels.
struct Answers {
  // Used up from the front, one per number dialog. An entry of nullopt cancels that dialog, and so
  // does an empty list, so a question the test did not expect counts as cancelled.
  std::vector<std::optional<double>> numbers;
  // Unlike the numbers, this answer is not used up: it stays for each later choice until the test
  // sets another.
  std::optional<QString> item;
  // The labels of all dialogs in the order they were asked, numbers and choices mixed; cancelled
  // ones are included.
  QStringList prompts;

  // The two functions keep a pointer to this object, so it must stay alive, and at the same
  // address, as long as the panel may ask something.
  void install(SimulationPanelWidget& panel) {
    panel.askNumber = [this](const QString&, const QString& label, double, double, double,
                             int) -> std::optional<double> {
      prompts << label;
      if (numbers.empty()) return std::nullopt;
      // Copied before the erase, which would otherwise move the next answer into the place being
      // returned.
      const std::optional<double> v = numbers.front();
      numbers.erase(numbers.begin());
      return v;
    };
    panel.askItem = [this](const QString&, const QString& label, const QStringList&) {
      prompts << label;
      return item;
    };
  }
};

// Checks the record helpers alone, without a window: how a load reads in the list, how its
// direction is parsed, and how type names and kinds map to the numbers that the panel tests use.
TEST(SimulationRecords, ListTextsTypesKindsAndDirections) {
  struct TextCase {
    const char* json;
    const char* text;
  };
  // The face count takes the singular for one face and is left out when there are none. Numbers
  // use the decimal comma, and a negative value gets the real minus sign (−) rather than a hyphen,
  // which is why the expected texts are read as UTF-8.
  for (const TextCase& c : {
           TextCase{R"({"kind": 2, "value": 0.25, "faces": [{}, {}]})", "Druck: 0,25 MPa (2 Flächen)"},
           TextCase{R"({"kind": 1, "value": 500, "faces": [{}]})", "Kraft: 500 N (1 Fläche)"},
           TextCase{R"({"kind": 7, "value": 12.5, "faces": []})", "Wärmequelle: 12,5 W"},
           TextCase{R"({"kind": 6, "value": 15, "ambient": 20, "faces": [{}, {}]})",
                    "Konvektion: 15 W/(m²·K), Umgebung 20 °C (2 Flächen)"},
           TextCase{R"({"kind": 0, "faces": [{}]})", "Einspannung (1 Fläche)"},
           TextCase{R"({"kind": 3, "dir": [0, 0, -1]})", "Eigengewicht"},
           TextCase{R"({"kind": 4, "value": -12.5})", "Temperatur: −12,5 °C"},
       }) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(app::loadText(QJsonDocument::fromJson(c.json).object()), QString::fromUtf8(c.text));
  }

  // "dir" counts only with exactly three entries; entries that are no number are 0.
  struct DirCase {
    const char* json;
    double x, y, z;
  };
  // Without a usable "dir" the direction is −Z, (0, 0, −1). Four entries or two are not cut or
  // filled up but dropped as a whole, while ["a", 1, 2] has the right length and keeps its 1 and
  // 2.
  for (const DirCase& c :
       {DirCase{R"({"dir": [1, 0, 0, 0]})", 0, 0, -1}, DirCase{R"({"dir": [1, 0]})", 0, 0, -1},
        DirCase{R"({"dir": ["a", 1, 2]})", 0, 1, 2}, DirCase{R"({})", 0, 0, -1}}) {
    SCOPED_TRACE(c.json);
    const sim::Vec3 d = app::loadDirection(QJsonDocument::fromJson(c.json).object());
    EXPECT_EQ(d.x, c.x);
    EXPECT_EQ(d.y, c.y);
    EXPECT_EQ(d.z, c.z);
  }

  // Type names are matched with their case: "Modal" is unknown and falls back to 0, the static
  // study, just as a record without a type does.
  for (const auto& [text, type] : std::vector<std::pair<const char*, int>>{{R"({"type": "modal"})", 3},
                                                                           {R"({"type": "thermomech"})", 2},
                                                                           {R"({"type": "Modal"})", 0},
                                                                           {"{}", 0}})
    EXPECT_EQ(app::studyTypeOf(QJsonDocument::fromJson(text).object()), type) << text;
  // Which kinds each type passes on and offers.
  const char* used[4] = {"11110000", "00001111", "11111111", "10000000"};
  // One string per study type, one character per load kind. Row 0 (static) has ones at kinds 0 to
  // 3, row 1 (thermal) at 4 to 7, row 2 (both) at all eight, and row 3 (modal) at kind 0, the
  // support, alone.
  for (int type = 0; type < 4; ++type)
    for (int kind = 0; kind < 8; ++kind)
      EXPECT_EQ(app::kindUsed(type, kind), used[type][kind] == '1') << type << " " << kind;
  // A type number out of range, here 9, gives a static study instead of a record with no valid
  // type.
  EXPECT_EQ(app::newStudyRecord(9, 0, 0).value("type").toString(), QStringLiteral("static"));
  // The second argument counts from 0 and the name from 1, so 2 becomes "Wärme 3".
  EXPECT_EQ(app::newStudyRecord(1, 2, 0).value("name").toString(), QStringLiteral("Wärme 3"));
}

// Walks one window through creating, editing, undoing, saving and reopening studies. The steps
// build on each other: the undo checks in the second half need exactly the edits made in the
// first.
TEST(SimulationPanel, StudiesFollowTheDocumentWithTheirUndoSteps) {
  auto window = shownWindow();
  const int first = addBox(*window, 0, 0, 40);
  const int second = addBox(*window, 100, 0, 20);
  app::DocumentController* controller = window->context().document();
  // No fake runner is passed, since nothing is computed here. Opening the panel on a document
  // without studies already records the first one, which is why an undo label exists right away.
  SimulationPanelWidget* panel = simulationPanel(*window, nullptr);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(controller->undoLabel(), QStringLiteral("Neue Studie"));
  ASSERT_EQ(studiesOf(*window).size(), 1);
  EXPECT_EQ(study(*window, 0).value("name").toString(), QStringLiteral("Statik 1"));
  EXPECT_EQ(study(*window, 0).value("body").toInt(), first);

  // A face of the second body picked: the new study takes that body.
  selectFaces(*window, second, {planarFaces(*window, second).front()});
  panel->newStudy(3);
  // The whole record is compared, so a key that is missing, added or has another default fails
  // too. The number in the name counts all studies, not those of one type: the first modal study
  // is "Eigenfrequenzen 2".
  EXPECT_EQ(
      study(*window, 1),
      QJsonDocument::fromJson(QStringLiteral(R"({"name": "Eigenfrequenzen 2", "type": "modal", "body": %1,
                                                     "mesh": 25, "modes": 6, "loads": []})")
                                  .arg(second)
                                  .toUtf8())
          .object());
  EXPECT_EQ(panel->currentIndex, 1);
  EXPECT_TRUE(panel->modesSpin->isEnabled());

  // Each edit of the panel is one undo step under its label.
  const auto undoStepsAfter = [&](const std::function<void()>& edit) {
    // Counts the entries before and after, so an edit that records nothing gives 0 and one that
    // commits twice gives 2. The label is read after the edit and belongs to the newest step.
    const int before = controller->entryCount();
    edit();
    return std::make_pair(controller->entryCount() - before, controller->undoLabel());
  };
  using Step = std::pair<int, QString>;
  // Setting a combo's index from code does not send activated, which Qt reserves for a choice by
  // the user, so the signal is sent directly. Entry 3 of the list stands for the mesh value 60.
  EXPECT_EQ(undoStepsAfter([&] { panel->meshCombo->activated(3); }), (Step{1, "Netzfeinheit"}));
  EXPECT_EQ(study(*window, 1).value("mesh").toInt(), 60);
  // Changing the value alone records no step yet; the step comes with editingFinished. Otherwise
  // the count below would be 0 instead of 1, and each click on the arrows would fill the undo
  // list.
  panel->modesSpin->setValue(9);
  EXPECT_EQ(undoStepsAfter([&] { Q_EMIT panel->modesSpin->editingFinished(); }), (Step{1, "Eigenformen"}));
  EXPECT_EQ(undoStepsAfter([&] { Q_EMIT panel->modesSpin->editingFinished(); }).first, 0)
      << "an unchanged count is no further step";
  EXPECT_EQ(study(*window, 1).value("modes").toInt(), 9);
  EXPECT_EQ(undoStepsAfter([&] { panel->bodyCombo->activated(panel->bodyCombo->findData(first)); }),
            (Step{1, "Körper der Studie"}));
  EXPECT_EQ(undoStepsAfter([&] {
              panel->addLoadJson(QJsonObject{{"kind", 0}, {"faces", QJsonArray{}}});
            }),
            (Step{1, "Randbedingung"}));
  EXPECT_EQ(undoStepsAfter([&] { panel->removeLoad(0); }), (Step{1, "Randbedingung entfernen"}));
  EXPECT_TRUE(loadsOf(*window, 1).isEmpty());
  EXPECT_EQ(undoStepsAfter([&] { panel->typeCombo->activated(1); }), (Step{1, "Studienart"}));
  EXPECT_EQ(study(*window, 1).value("type").toString(), QStringLiteral("thermal"));
  // The number of modes can be edited in a modal study but not in a thermal one, so the field
  // follows the type at once.
  EXPECT_FALSE(panel->modesSpin->isEnabled());

  // An undo brings the record back and the panel shows it at once.
  controller->undo();
  EXPECT_EQ(panel->typeCombo->currentData().toString(), QStringLiteral("modal"));

  // Undoing every step back to before the second study leaves the panel on
  // the first, and its edits reach that one only.
  while (studiesOf(*window).size() > 1) controller->undo();
  // Six undos lead here: the load's removal, its adding, the body, the modes, the mesh and the new
  // study itself. The index was 1 before and must not keep pointing past the end.
  EXPECT_EQ(panel->currentIndex, 0);
  EXPECT_EQ(panel->studyCombo->count(), 1);
  EXPECT_EQ(panel->studyCombo->currentText(), QStringLiteral("Statik 1"));
  panel->addLoadJson(QJsonObject{{"kind", 3}, {"dir", QJsonArray{0, 0, -1}}});
  EXPECT_EQ(loadsOf(*window, 0).size(), 1);

  // The studies travel with the part file.
  const TempDir folder;
  const QString path = folder.file(QStringLiteral("studien.tvpart"));
  ASSERT_TRUE(controller->saveFile(path));
  // Taken before the file is opened again, because openFile replaces the document's contents.
  const QJsonArray saved = studiesOf(*window);
  ASSERT_TRUE(controller->openFile(path));
  EXPECT_EQ(studiesOf(*window), saved);
  // The panel was not reopened, so it has to follow the newly loaded document by itself.
  EXPECT_EQ(panel->studyCombo->currentText(), QStringLiteral("Statik 1"));
}

// The ribbon's commands open the panel first, also without a body (with the
// warning); a report waits for a computed result.
TEST(SimulationPanel, CommandsOpenThePanelAndReportWaitsForAResult) {
  auto window = shownWindow();
  window->context().commands().action(QStringLiteral("sim_report"))->trigger();
  EXPECT_EQ(toastText(*window), QStringLiteral("Erst berechnen"));
  // The report command is the exception: with nothing computed it shows its message and does not
  // create the panel.
  EXPECT_EQ(window->context().simulationPanel(), nullptr);
  window->context().commands().action(QStringLiteral("sim_new_thermal"))->trigger();
  EXPECT_EQ(toastText(*window), QStringLiteral("Für eine Simulation wird ein Körper benötigt"));
  EXPECT_TRUE(toastWarns(*window));
  auto* panel = qobject_cast<SimulationPanelWidget*>(window->context().simulationPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  // The opening made the first study, of the command's type: one click, one study.
  EXPECT_EQ(panel->studyCombo->count(), 1);
  EXPECT_EQ(panel->studyCombo->currentText(), QStringLiteral("Wärme 1"));
  // Body 0 means that the study has no body yet; the record is made all the same.
  EXPECT_EQ(study(*window, 0).value("body").toInt(), 0);
  window->context().toast()->hide();
  window->context().commands().action(QStringLiteral("sim_report"))->trigger();
  EXPECT_EQ(toastText(*window), QStringLiteral("Erst berechnen"));
  // Gravity asks for neither a face nor a value. It is recorded and listed even though the current
  // study is thermal and does not use that kind.
  window->context().commands().action(QStringLiteral("sim_gravity"))->trigger();
  EXPECT_EQ(listTexts(*panel->loadList), QStringList{"Eigengewicht"});
}

// Adds loads as a user would, from the selected faces and the scripted answers, and reads them
// back from the study record. The order matters: the later checks go by the rows pressure, force,
// force, heat source.
TEST(SimulationPanel, LoadsAskForTheirValuesAndTakeTheStudysFaces) {
  auto window = shownWindow();
  const int body = addBox(*window, 0, 0, 40);
  const int other = addBox(*window, 100, 0, 20);
  SimulationPanelWidget* panel = simulationPanel(*window, nullptr);
  ASSERT_NE(panel, nullptr);
  Answers answers;
  answers.install(*panel);
  const std::vector<TopoDS_Face> faces = planarFaces(*window, body);

  selectFaces(*window, body, {faces[0], faces[1]});
  // The dialog asks in bar but the record holds MPa: 2.5 bar · 0.1 = 0.25 MPa.
  answers.numbers = {2.5};
  panel->addLoad(sim::Load::Pressure);
  ASSERT_EQ(loadsOf(*window, 0).size(), 1);
  QJsonObject load = loadsOf(*window, 0).at(0).toObject();
  EXPECT_DOUBLE_EQ(load.value("value").toDouble(), 0.25);
  EXPECT_EQ(load.value("faces").toArray().size(), 2);
  EXPECT_EQ(answers.prompts.last(), QStringLiteral("Druck in bar (wirkt senkrecht auf die Flächen):"));

  selectFaces(*window, body, {faces[0]});
  answers.numbers = {500};
  answers.item = QStringLiteral("+X");
  panel->addLoad(sim::Load::Force);
  load = loadsOf(*window, 0).at(1).toObject();
  EXPECT_EQ(load.value("dir").toArray(), (QJsonArray{1, 0, 0}));
  EXPECT_EQ(listTexts(*panel->loadList),
            (QStringList{"Druck: 0,25 MPa (2 Flächen)", "Kraft: 500 N (1 Fläche)"}));

  // Into the face: against the outward normal of the load's own first face,
  // not of another selected one.
  selectFaces(*window, other, {planarFaces(*window, other).front()});
  // The last argument adds to the selection, so the other body's face stays selected beside the
  // one that belongs to the study.
  selectFaces(*window, body, {frontFace(bodyShape(*window, body))}, true);
  answers.numbers = {100};
  answers.item = QStringLiteral("senkrecht in die Fläche");
  panel->addLoad(sim::Load::Force);
  load = loadsOf(*window, 0).at(2).toObject();
  const QJsonArray dir = load.value("dir").toArray();
  ASSERT_EQ(dir.size(), 3);
  // The front face looks towards −Y, so its outward normal is (0, −1, 0) and the force into the
  // face points along (0, 1, 0).
  EXPECT_NEAR(dir.at(0).toDouble(), 0, 1e-12);
  EXPECT_NEAR(dir.at(1).toDouble(), 1, 1e-12);
  EXPECT_NEAR(dir.at(2).toDouble(), 0, 1e-12);

  // A heat source needs no face.
  window->context().viewer()->context->ClearSelected(false);
  answers.numbers = {12.5};
  panel->addLoad(sim::Load::HeatSource);
  EXPECT_EQ(listTexts(*panel->loadList).last(), QStringLiteral("Wärmequelle: 12,5 W"));

  // Cancelled dialogs and faces of another body add nothing and record nothing.
  const int steps = window->context().document()->entryCount();
  selectFaces(*window, body, {faces[0]});
  // Convection asks for two numbers. The first gets 15, the second is cancelled, and a load
  // answered halfway must not be recorded.
  answers.numbers = {15, std::nullopt};
  panel->addLoad(sim::Load::Convection);
  // Here the number is given and the choice of direction is cancelled, the other place where a
  // force can be abandoned.
  answers.numbers = {100};
  answers.item = std::nullopt;
  panel->addLoad(sim::Load::Force);
  // Replaces the selection, so just the face of the body that is not the study's is left. A
  // support asks nothing, which makes the missing face the reason for the refusal.
  selectFaces(*window, other, {planarFaces(*window, other).front()});
  panel->addLoad(sim::Load::Support);
  EXPECT_EQ(toastText(*window),
            QStringLiteral("Zuerst Flächen des gewählten Körpers im Modell anklicken (Strg für mehrere)"));
  EXPECT_TRUE(toastWarns(*window));
  EXPECT_EQ(window->context().document()->entryCount(), steps);
  EXPECT_EQ(loadsOf(*window, 0).size(), 4);

  // The add menu offers what the type uses; the list greys out the rest.
  panel->typeCombo->activated(2);
  EXPECT_EQ(addMenuTexts(*panel).size(), 8);
  panel->typeCombo->activated(3);
  EXPECT_EQ(addMenuTexts(*panel), QStringList{"Einspannung"});
  // None of the four loads is a support, so a modal study uses none of them. They stay in the list
  // and in the record, and come back into use with a change of type.
  for (int row = 0; row < panel->loadList->count(); ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(panel->loadList->item(row)->toolTip(),
              QStringLiteral("Wird in dieser Studienart nicht verwendet"));
  }
  panel->typeCombo->activated(1);
  EXPECT_EQ(addMenuTexts(*panel), (QStringList{"Temperatur", "Wärmestrom", "Konvektion", "Wärmequelle"}));
  // A load in use shows its whole text, which the narrow list may cut.
  EXPECT_EQ(panel->loadList->item(3)->toolTip(), panel->loadList->item(3)->text());
  EXPECT_EQ(panel->loadList->item(0)->toolTip(), QStringLiteral("Wird in dieser Studienart nicht verwendet"));
}

// Checks what the engine would be given, without a run: element size, material, the loads that the
// type uses, and faces found again in the current model. The last part makes buildStudy fail on
// purpose, first by moving the box and then by naming a body that does not exist.
TEST(SimulationPanel, BuildsTheEnginesStudyFromTheModelAsItIsNow) {
  auto window = shownWindow();
  // Edge 150 / √3: a box diagonal of 150 mm.
  const double edge = 150 / std::sqrt(3.0);
  const int body = addBox(*window, 0, 0, edge);
  SimulationPanelWidget* panel = simulationPanel(*window, nullptr);
  ASSERT_NE(panel, nullptr);
  const std::vector<TopoDS_Face> faces = planarFaces(*window, body);
  const QJsonObject support{{"kind", 0}, {"faces", QJsonArray{model::Document::faceRef(body, faces[0])}}};
  panel->addLoadJson(support);
  // The direction has four entries on purpose; it has to reach the engine's study as −Z, not as
  // +X.
  panel->addLoadJson(QJsonObject{{"kind", 1},
                                 {"value", 500},
                                 {"dir", QJsonArray{1, 0, 0, 0}},
                                 {"faces", QJsonArray{model::Document::faceRef(body, faces[1])}}});
  panel->addLoadJson(QJsonObject{
      {"kind", 4}, {"value", 80}, {"faces", QJsonArray{model::Document::faceRef(body, faces[2])}}});

  struct SizeCase {
    int mesh;
    double size;
  };
  // The element size is the diagonal divided by the mesh value: 150 / 60 = 2.5 mm and 150 / 25 = 6
  // mm. For 4 that would be 37.5 mm, but the size is held at 30 mm.
  for (const SizeCase& c : {SizeCase{60, 2.5}, SizeCase{4, 30}, SizeCase{25, 6}}) {
    panel->modifyStudy([&](QJsonObject& s) { s.insert("mesh", c.mesh); }, QStringLiteral("Netzfeinheit"));
    sim::Study study;
    QString error;
    ASSERT_TRUE(panel->buildStudy(study, error)) << error.toStdString();
    EXPECT_NEAR(study.elementSize, c.size, 1e-3) << c.mesh;
  }

  // Material from the body's appearance; the study runs on copies that
  // share no kernel data with the document.
  window->context().document()->document().appearances[body].material = QStringLiteral("Aluminium");
  sim::Study study;
  QString error;
  ASSERT_TRUE(panel->buildStudy(study, error));
  const model::Material* aluminium = model::findMaterial(QStringLiteral("Aluminium"));
  ASSERT_NE(aluminium, nullptr);
  EXPECT_EQ(study.materialName, QStringLiteral("Aluminium"));
  EXPECT_EQ(study.youngsModulus, aluminium->youngsModulus);
  EXPECT_EQ(study.yieldStrength, aluminium->yieldStrength);
  EXPECT_EQ(study.conductivity, aluminium->thermalConductivity);
  EXPECT_NE(study.youngsModulus, 210);
  ASSERT_EQ(study.loads.size(), 2u) << "the temperature is not used by a static study";
  EXPECT_EQ(study.loads[1].dir.z, -1) << "a direction of four entries reads as −Z";
  EXPECT_EQ(study.loads[1].dir.x, 0);
  // An ordinary copy of a TopoDS_Shape shares its TShape with the source, so different TShapes
  // prove a deep copy.
  EXPECT_FALSE(study.body.TShape() == bodyShape(*window, body).TShape());
  TopTools_IndexedMapOfShape studyFaces;
  TopExp::MapShapes(study.body, TopAbs_FACE, studyFaces);
  // The load's face must come from the copied body, not from the document. The map compares by
  // TShape and location, so a face of the original would not be found in it.
  EXPECT_TRUE(studyFaces.Contains(study.loads[0].faces.at(0)));

  panel->typeCombo->activated(1);
  ASSERT_TRUE(panel->buildStudy(study, error));
  // The same study object is filled a second time, so this also shows that the two loads of the
  // static study do not remain in it.
  ASSERT_EQ(study.loads.size(), 1u);
  EXPECT_EQ(study.loads[0].kind, sim::Load::Temperature);

  // The box moved away: the support's face is not found again, also in a
  // thermal study, which does not use it.
  model::Feature* box = window->context().document()->document().features.back().get();
  // The box is the last feature. Its edge is about 86.6 mm, so at x = 500 it no longer touches its
  // old place and no stored face reference matches there.
  box->params.insert("x", mm(500));
  window->context().document()->commit(QStringLiteral("Verschieben"));
  EXPECT_FALSE(panel->buildStudy(study, error));
  EXPECT_EQ(
      error,
      QStringLiteral(
          "Einspannung: eine Fläche wurde im geänderten Modell nicht wiedergefunden – bitte neu setzen"));

  // The face references are still lost at this point, yet the message is about the body: the body
  // is checked before the faces of the loads.
  panel->modifyStudy([](QJsonObject& s) { s.insert("body", 4242); }, QStringLiteral("Körper der Studie"));
  EXPECT_FALSE(panel->buildStudy(study, error));
  EXPECT_EQ(error, QStringLiteral("Der Körper der Studie existiert nicht mehr – bitte neu wählen"));
}

}  // namespace
}  // namespace tvk::test
