// The assembly commands of the main window on the X server: which component
// is selected, inserting components from part files (names, placement, paths,
// refusals), fixing and moving, mates, parts list and exploded view as far
// as their commands open them, the drawing command in a sketch, and Solid
// Edge assemblies opened through a replaceable reader.
#include "app/assembly/AssemblyModule.h"
#include "app/drawings/DrawingWindow.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/ComponentSelection.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Ribbon.h"
#include "app/shell/WindowTools.h"
#include "app/sketcher/SketchEditor.h"
#include "app/tree/Browser.h"
#include "app/view/Pick.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "model/ComponentLoader.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/CfbWriter.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/FileFixtures.h"
#include "tests/window/WindowFixtures.h"
#include "tests/window/WindowToolsFixtures.h"

#include <AIS_InteractiveContext.hxx>

#include <QAction>
#include <QDir>
#include <QScreen>
#include <QTreeWidgetItem>

#include <cmath>
#include <limits>

namespace tvk::test {
namespace {

using app::MainWindow;

// The insert test compares this with the complete filter string the dialog was given, so a format
// added to the command has to be added here too. Qt splits the entries at ";;".
const QString kInsertFilter = QStringLiteral(
    "Bauteile und Baugruppen (*.tvpart *.tvasm *.par *.psm *.asm *.f3d *.f3z *.step *.stp *.iges *.igs *.stl "
    "*.obj *.x_b *.brep);;Alle Dateien (*)");
const QString kChoose = QStringLiteral("Zuerst eine Komponente im Modell oder Browser wählen");
// Ends in a line break because the reason follows on the next line. The refusal test asks for a
// text that starts with this lead-in and is longer than it, so a box without a reason fails.
const QString kNoGeometry = QStringLiteral("Die Datei enthält keine verwendbare Geometrie:\n");

// A part file with one box of the length along X, from x0 on, 20 × 20 mm across.
QString writePart(const TempDir& dir, const QString& name, double x0, double length) {
  model::Document part;
  // The feature takes the centre of the box, not its left end, hence x0 + length / 2. With x0 =
  // -20 and length 50 the centre is 5 mm and the box reaches from -20 to 30.
  part.addFeature(QStringLiteral("box"),
                  {{"op", "new"},
                   {"x", QStringLiteral("%1 mm").arg(x0 + length / 2)},
                   {"length", QStringLiteral("%1 mm").arg(length)},
                   {"width", "20 mm"},
                   {"height", "20 mm"}},
                  -1);
  part.recompute();
  const QString path = dir.file(name);
  QString error;
  // EXPECT rather than ASSERT, since a fatal assertion cannot leave a function that returns a
  // value. After a failed save the path is returned all the same, and the test goes on to fail
  // where it uses the file.
  EXPECT_TRUE(part.saveDocument(path, &error)) << error.toStdString();
  return path;
}

// The action is dereferenced unchecked, so the id has to be a registered one. The trigger calls
// the command directly: a prepared answer for a file dialog or message box must therefore exist
// before this call and outlive it.
void run(MainWindow& window, const char* id) {
  window.context().commands().action(QString::fromLatin1(id))->trigger();
}

// Empties the label's text, so that an empty toastText later proves that no new message came in
// between. Without it, the message of an earlier command would still be read.
void clearToast(MainWindow& window) {
  window.context().toast()->findChild<QLabel*>(QStringLiteral("ToastText"))->clear();
}

// Inserts the file as if chosen in the dialog of "asm_insert".
void insert(MainWindow& window, const QString& path) {
  FileDialogAnswers files(path);
  run(window, "asm_insert");
}

// Refreshes the tree first, so that a component added a moment ago has its row. Kind and id are
// compared together because rows of another kind, such as bodies, carry ids in the same role.
// Fetch the row anew after a change instead of keeping the pointer; a component without a row
// gives null.
QTreeWidgetItem* componentRow(MainWindow& window, int componentId) {
  window.context().browser()->refresh();
  for (QTreeWidgetItemIterator it(window.context().browser()); *it; ++it)
    if ((*it)->data(0, app::Browser::kKindRole).toInt() == app::Browser::ComponentRow &&
        (*it)->data(0, app::Browser::kIdRole).toInt() == componentId)
      return *it;
  return nullptr;
}

// Leaves the component's row as the one selected row, which is what the assembly commands then act
// on. The ASSERT ends this helper alone: the calling test runs on with nothing selected, and its
// own checks fail after it.
void selectRow(MainWindow& window, int componentId) {
  window.context().browser()->clearSelection();
  QTreeWidgetItem* row = componentRow(window, componentId);
  ASSERT_NE(row, nullptr);
  row->setSelected(true);
}

// The window as its widgets paint it now, the 3D view included.
bool savedScreen(QWidget& shown, const QString& fileName) {
  // False both when nothing could be painted and when the picture could not be written, so the
  // caller needs a single check.
  const QPixmap picture = shown.grab();
  return !picture.isNull() && picture.save(screenshotPath(fileName));
}

TEST(AssemblySelection, PickOnAComponentBodyElseTheTreeRowElseNone) {
  // Component bodies are numbered base + 1000 * component + index, the index counting from 0:
  // 100000000 + 2 * 1000 + 3. The component can thus be worked out from the picked body's id
  // without asking the document.
  const int body = 100002003;  // component 2, its fourth body
  QTreeWidgetItem componentItem;
  componentItem.setData(0, app::Browser::kKindRole, int(app::Browser::ComponentRow));
  componentItem.setData(0, app::Browser::kIdRole, 7);
  QTreeWidgetItem bodyItem;
  bodyItem.setData(0, app::Browser::kKindRole, int(app::Browser::BodyRow));
  bodyItem.setData(0, app::Browser::kIdRole, 9);
  const auto pick = [](int kind, int id) {
    app::Pick p;
    p.kind = kind;
    p.id = id;
    return p;
  };
  // The picks are looked at first and the tree rows second, with 0 for no component. Id 101 lies
  // below the component range, so such a pick decides nothing and the rows are searched: the body
  // row is passed over although it comes first, and the component row behind it gives 7. With the
  // body row alone the answer is 0.
  struct Case {
    const char* what;
    QList<app::Pick> picks;
    QList<QTreeWidgetItem*> items;
    int expected;
  } const cases[] = {
      {"face", {pick(app::Pick::Face, body)}, {}, 2},
      {"edge", {pick(app::Pick::Edge, body)}, {}, 2},
      {"vertex", {pick(app::Pick::Vertex, body)}, {}, 2},
      {"whole body", {pick(app::Pick::Body, body)}, {}, 2},
      {"the pick before the tree", {pick(app::Pick::Face, body)}, {&componentItem}, 2},
      {"part body, then the tree row", {pick(app::Pick::Face, 101)}, {&bodyItem, &componentItem}, 7},
      {"only other rows", {pick(app::Pick::Face, 101)}, {&bodyItem}, 0},
      {"nothing", {}, {}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(app::componentOfSelection(c.picks, c.items), c.expected) << c.what;

  // The same rule through the real window: with nothing selected the command changes no component
  // but asks for a choice, as a warning.
  auto window = shownWindow();
  EXPECT_EQ(window->selectedComponent(), 0);
  run(*window, "asm_ground");
  EXPECT_EQ(toastText(*window), kChoose);
  EXPECT_TRUE(toastWarns(*window));
}

TEST(AssemblyNames, CountedByBaseAndNeverTakenTwice) {
  const auto components = [](std::initializer_list<const char*> names) {
    std::vector<model::Component> list;
    for (const char* name : names) {
      model::Component c;
      c.name = QString::fromUtf8(name);
      list.push_back(c);
    }
    return list;
  };
  // The next number is one above the highest in use, not the count plus one: with "Welle:2" alone,
  // counting would give "Welle:2" again. A gap below the highest number stays open. The base must
  // match up to the colon, so "Wellenlager:1" does not count for "Welle". The bases with a percent
  // sign matter because QString::arg would take the "%1" in "50%1" for a placeholder and replace
  // it.
  struct Case {
    std::vector<model::Component> present;
    const char* base;
    const char* expected;
  } const cases[] = {
      {components({"Welle:1", "Welle:2"}), "Welle", "Welle:3"},
      {components({"Wellenlager:1"}), "Welle", "Welle:1"},
      {components({"Welle:2"}), "Welle", "Welle:3"},  // Welle:1 removed from Welle:1, Welle:2
      {components({"Welle:2", "Welle:3"}), "Welle", "Welle:4"},
      {components({}), "50%Welle", "50%Welle:1"},
      {components({"50%1:1"}), "50%1", "50%1:2"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::newComponentName(c.present, QString::fromUtf8(c.base)), QString::fromUtf8(c.expected))
        << c.expected;
}

TEST(AssemblyInsert, AsksPlacesBesideTheAssemblyAndReports) {
  TempDir dir;
  const QString welle = writePart(dir, QStringLiteral("Welle.tvpart"), 0, 100);
  const QString kurz = writePart(dir, QStringLiteral("Kurz.tvpart"), -20, 50);
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  model::Document& document = controller.document();
  EXPECT_EQ(window->context().commands().action(QStringLiteral("asm_insert"))->shortcut(),
            QKeySequence(QStringLiteral("Ctrl+Shift+I")));
  // A folder that need not exist, since just the string handed to the dialog is compared. It shows
  // that the dialog starts where the last file was chosen.
  QSettings().setValue(QStringLiteral("lastDir"), QStringLiteral("/ordner/vorher"));
  {
    // An empty answer stands for a cancelled dialog. The braces in QString{} matter: with
    // parentheses the line would declare a function. The block ends this answer before insert()
    // sets up its own, and afterwards neither a component nor an undo entry may exist.
    FileDialogAnswers cancelled(QString{});
    run(*window, "asm_insert");
    ASSERT_EQ(cancelled.requests.size(), 1);
    EXPECT_EQ(cancelled.requests[0].caption, QStringLiteral("Komponente einfügen"));
    EXPECT_EQ(cancelled.requests[0].dir, QStringLiteral("/ordner/vorher"));
    EXPECT_EQ(cancelled.requests[0].filter, kInsertFilter);
  }
  EXPECT_TRUE(document.components.empty());
  EXPECT_EQ(controller.entryCount(), 1);

  insert(*window, welle);
  ASSERT_EQ(document.components.size(), 1u);
  // A copy, as is the second component below, because a later insert may move the elements of the
  // list and leave a reference dangling. The copy of the second one is still read after the third
  // insert.
  const model::Component first = document.components[0];
  EXPECT_EQ(first.name, QStringLiteral("Welle:1"));
  // The first component stays where its file puts it and is fixed, which gives the later ones
  // something to be aligned with.
  EXPECT_EQ(first.m, model::Component().m);
  EXPECT_TRUE(first.grounded);
  EXPECT_EQ(first.path, welle) << "an unsaved document keeps the absolute path";
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Komponente einfügen"));
  EXPECT_EQ(window->context().ribbon()->currentPage(), window->context().ribbonPages().assemblyPage);
  EXPECT_EQ(toastText(*window), QStringLiteral("„Welle:1“ eingefügt und fixiert"));
  EXPECT_FALSE(toastWarns(*window));
  // The folder of the chosen file replaces the one set above, so the next dialog would open there.
  EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), dir.path());

  // 0 … 100 placed, −20 … 30 in its file: 100 + 20 + 15 + 10.
  insert(*window, kurz);
  ASSERT_EQ(document.components.size(), 2u);
  const model::Component second = document.components[1];
  EXPECT_EQ(second.name, QStringLiteral("Kurz:1"));
  EXPECT_FALSE(second.grounded);
  // m is a 3 × 4 matrix stored row by row, so m[3] is the shift along X. Shifted by 145, the box
  // from -20 to 30 comes to stand at 125 to 175, clear of the first one, which ends at 100.
  EXPECT_NEAR(second.m[3], 145.0, 0.01);
  const std::array<double, 12> identity = model::Component().m;
  // All entries but the X shift must be exactly those of the identity: placing a component neither
  // turns it nor moves it along Y or Z.
  for (int i : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(second.m[size_t(i)], identity[size_t(i)]) << i;
  EXPECT_EQ(toastText(*window), QStringLiteral("„Kurz:1“ eingefügt – mit Beziehungen ausrichten"));
  EXPECT_FALSE(toastWarns(*window));

  insert(*window, welle);
  ASSERT_EQ(document.components.size(), 3u);
  EXPECT_EQ(document.components[2].name, QStringLiteral("Welle:2"));
  // The second component ends at 30 + 145 = 175. This file's box starts at 0, so its shift is also
  // its left end, and a shift above 175 means that the two do not overlap.
  EXPECT_GT(document.components[2].m[3], second.m[3] + 30);
  // The untouched document counts as one entry and each of the three inserts adds one.
  EXPECT_EQ(controller.entryCount(), 4);
  EXPECT_NE(componentRow(*window, document.components[2].id), nullptr);
  window->context().viewer()->fitAll(false);
  QTest::qWait(200);
  EXPECT_TRUE(savedScreen(*window, QStringLiteral("assembly-insert.png")));

  // Saved: a further component is stored relative to the document's folder,
  // and the saved assembly finds every component again.
  const QString assembly = dir.file(QStringLiteral("gruppe/Getriebe.tvasm"));
  // The assembly goes into a subfolder while the parts stay above it, so that the stored path has
  // to climb with "../". The folder must exist before the save.
  QDir().mkpath(QFileInfo(assembly).absolutePath());
  ASSERT_TRUE(controller.saveFileAs(assembly));
  insert(*window, welle);
  ASSERT_EQ(document.components.size(), 4u);
  EXPECT_EQ(document.components[3].path, QStringLiteral("../Welle.tvpart"));
  // Saved a second time because the fourth component came after the first save. The file is then
  // opened in a new window, so the components have to be found from the stored paths and not from
  // anything still held in memory.
  ASSERT_TRUE(controller.saveFile(assembly));
  auto reopened = shownWindow();
  ASSERT_TRUE(reopened->openFile(assembly));
  const model::Document& again = reopened->context().document()->document();
  ASSERT_EQ(again.components.size(), 4u);
  for (const model::Component& c : again.components) EXPECT_TRUE(c.error.isEmpty()) << c.name.toStdString();
  // Ids from kComponentBodyBase upwards belong to bodies of components. Every part here is one
  // box, so four components that loaded give four such bodies.
  int componentBodies = 0;
  for (const auto& entry : again.finalState.bodies)
    componentBodies += entry.first >= model::kComponentBodyBase;
  EXPECT_EQ(componentBodies, 4);
}

TEST(AssemblyInsert, FilesWithoutGeometryAndTheOwnFileAreRefusedInABox) {
  TempDir dir;
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  const QString own = dir.file(QStringLiteral("selbst.tvpart"));
  // The document gets a body and a path of its own before the loop. Only with the path can the
  // last case offer the open document's own file, and the entry count is taken after the save so
  // that it covers just the refused inserts.
  commitBox(controller);
  ASSERT_TRUE(controller.saveFileAs(own));
  const int entries = controller.entryCount();
  // An empty file, broken JSON, plain text under a STEP name and the document itself. For the
  // first three the wording of the reason is left open; the self reference must give its exact
  // text.
  struct Case {
    QString file;
    QString detail;  // in the text after the lead-in; empty: any
  } const cases[] = {
      {dir.write(QStringLiteral("leer.step"), ""), {}},
      {dir.write(QStringLiteral("kaputt.tvpart"), "{\"features\": [kaputt"), {}},
      {dir.write(QStringLiteral("brief.step"), "Sehr geehrte Damen und Herren,\n"), {}},
      {own, model::selfReferenceText()},
  };
  bool pictured = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    // Removed before each case, so that the check at the end shows this very file recorded its
    // folder, although the insert was refused.
    QSettings().remove(QStringLiteral("lastDir"));
    // Has to stand before the insert: the message box is modal and holds up the command until it
    // is answered.
    ModalAnswer box(QStringLiteral("OK"));
    if (!pictured) box.screenshot(QStringLiteral("component-no-geometry.png"));
    pictured = true;
    insert(*window, c.file);
    ASSERT_TRUE(box.seen().shown);
    EXPECT_EQ(box.seen().title, QStringLiteral("Komponente einfügen"));
    EXPECT_TRUE(box.seen().text.startsWith(kNoGeometry)) << box.seen().text.toStdString();
    EXPECT_GT(box.seen().text.size(), kNoGeometry.size());
    if (!c.detail.isEmpty()) {
      EXPECT_EQ(box.seen().text, kNoGeometry + c.detail);
    }
    EXPECT_TRUE(controller.document().components.empty());
    EXPECT_EQ(controller.entryCount(), entries);
    EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), dir.path());
  }

  // A percent sign in the file name stays as it is.
  insert(*window, writePart(dir, QStringLiteral("50%Welle.tvpart"), 0, 10));
  EXPECT_EQ(toastText(*window), QStringLiteral("„50%Welle:1“ eingefügt und fixiert"));
}

TEST(AssemblyInsert, InsertAndMatesWaitForEditsInProgress) {
  TempDir dir;
  const QString welle = writePart(dir, QStringLiteral("Welle.tvpart"), 0, 100);
  auto window = shownWindow();
  // Two components have to be there first. With fewer, the mate commands would answer with their
  // own message, and the empty toast checked below would say nothing about waiting.
  insert(*window, welle);
  insert(*window, welle);
  ASSERT_EQ(window->context().document()->document().components.size(), 2u);
  // Tries both ways into each function, the command and the window's method, for inserting and for
  // mates. Ignored means that no file dialog was asked for, no message came and no undo entry was
  // added. The toast is cleared first because the previous step may have left a text.
  const auto expectIgnored = [&](const char* what) {
    SCOPED_TRACE(what);
    const int entries = window->context().document()->entryCount();
    clearToast(*window);
    {
      FileDialogAnswers files(welle);
      run(*window, "asm_insert");
      EXPECT_TRUE(files.requests.isEmpty());
    }
    window->insertComponent(welle);
    run(*window, "mate_planar");
    window->startMate(QStringLiteral("flush"));
    EXPECT_EQ(toastText(*window), QString());
    EXPECT_EQ(window->context().document()->entryCount(), entries);
  };

  window->startSketch(model::datumRef(model::OriginXY));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  expectIgnored("sketch edited");
  window->finishSketch(false);

  window->createFeature(QStringLiteral("box"), {});
  ASSERT_TRUE(window->busy());
  expectIgnored("feature panel busy");
  window->cancelEditing();
  ASSERT_FALSE(window->busy());

  // A plain widget takes the place of the mate panel, so nothing but the handling of an open panel
  // is tried; the callback counts the picks passed on to it. The QPointer turns null when the
  // widget is deleted.
  QPointer<QWidget> held = new QWidget(window->context().viewerArea());
  int picks = 0;
  app::openMatePanelTool(window->context(), held, [&picks] { ++picks; });
  EXPECT_EQ(window->matePanel(), held);
  expectIgnored("mate panel open");
  // The open mate panel takes the picks before anyone else.
  window->context().selectionLabel()->setText(QStringLiteral("unverändert"));
  Q_EMIT window->context().viewer()->selectionChanged();
  EXPECT_EQ(picks, 1);
  EXPECT_EQ(window->context().selectionLabel()->text(), QStringLiteral("unverändert"));
  // Deleting the widget is enough to end the state: the window must then report no panel and no
  // longer be busy, without a separate call to close it.
  delete held;
  EXPECT_EQ(window->matePanel(), nullptr);
  EXPECT_FALSE(window->busy());
}

TEST(AssemblyFixAndMove, TogglesWithUndoLabelsAndMovesOnlyFreeComponents) {
  TempDir dir;
  const QString welle = writePart(dir, QStringLiteral("Welle.tvpart"), 0, 100);
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  insert(*window, welle);
  insert(*window, welle);
  // Ids are kept instead of references, since they stay valid while the document changes. The
  // first insert was fixed on its own, the second is free.
  const int grounded = controller.document().components[0].id;
  const int free = controller.document().components[1].id;

  selectRow(*window, free);
  run(*window, "asm_ground");
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Komponente fixieren"));
  EXPECT_TRUE(controller.document().findComponent(free)->grounded);
  EXPECT_EQ(toastText(*window), QStringLiteral("Welle:2 ist fixiert"));
  EXPECT_FALSE(toastWarns(*window));
  // The tree is made anew after the change; the fixed row stays picked, so
  // a second click loosens it again.
  ASSERT_NE(componentRow(*window, free), nullptr);
  EXPECT_TRUE(componentRow(*window, free)->isSelected());
  EXPECT_EQ(window->context().browser()->selectedItems().size(), 1);
  run(*window, "asm_ground");
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Fixierung lösen"));
  // The second click must add an entry of its own and not take back the first: the entry before
  // the current one still carries the label of the fixing.
  EXPECT_EQ(controller.entry(controller.index() - 1).label, QStringLiteral("Komponente fixieren"));
  EXPECT_FALSE(controller.document().findComponent(free)->grounded);
  EXPECT_EQ(toastText(*window), QStringLiteral("Welle:2 ist frei beweglich"));

  // What the model tree's entry calls.
  window->toggleComponentFixed(free);
  EXPECT_TRUE(controller.document().findComponent(free)->grounded);
  // Back to free, which the move at the end of the test relies on. The entry count is taken after
  // it, so an id that no component has must add nothing.
  window->toggleComponentFixed(free);
  const int entries = controller.entryCount();
  window->toggleComponentFixed(4711);
  EXPECT_EQ(controller.entryCount(), entries);

  window->context().browser()->clearSelection();
  clearToast(*window);
  run(*window, "asm_move");
  EXPECT_EQ(toastText(*window), kChoose);
  EXPECT_TRUE(toastWarns(*window));
  selectRow(*window, grounded);
  run(*window, "asm_move");
  EXPECT_EQ(toastText(*window), QStringLiteral("Die Komponente ist fixiert – zuerst lösen"));
  EXPECT_TRUE(toastWarns(*window));
  selectRow(*window, grounded);
  // Loosens the first component, the same one that was refused a moment ago. It is then selected
  // again and the toast of the loosening cleared, so that an empty toast at the end means neither
  // move was refused.
  run(*window, "asm_ground");
  selectRow(*window, grounded);
  clearToast(*window);
  {
    ModalAnswer move(QStringLiteral("Abbrechen"));
    run(*window, "asm_move");
    EXPECT_EQ(move.seen().title, QStringLiteral("Komponente bewegen"));
  }
  {
    ModalAnswer move(QStringLiteral("Abbrechen"));
    // Moves by id, independent of the selection, which is still on the other component.
    window->moveComponent(free);
    EXPECT_EQ(move.seen().title, QStringLiteral("Komponente bewegen"));
  }
  EXPECT_EQ(toastText(*window), QString());
}

TEST(AssemblyTools, MatesPartsListAndExplosionNeedAnAssembly) {
  TempDir dir;
  const QString welle = writePart(dir, QStringLiteral("Welle.tvpart"), 0, 100);
  auto window = shownWindow();
  const struct {
    const char* id;
    const char* text;
  } mates[] = {{"mate_planar", "Planar"},
               {"mate_flush", "Bündig"},
               {"mate_concentric", "Konzentrisch"},
               {"mate_angle", "Winkel"},
               {"mate_point", "Punkt"}};
  const QString tooFew =
      QStringLiteral("Für Beziehungen werden mindestens zwei Komponenten benötigt (Baugruppe → Einfügen)");
  // The counter is also the number of components present during the pass, because each pass ends
  // with an insert. Mates are refused with none and with one; the parts list and the exploded view
  // are tried just in the empty document.
  for (int components = 0; components < 2; ++components) {
    for (const auto& mate : mates) {
      clearToast(*window);
      run(*window, mate.id);
      EXPECT_EQ(toastText(*window), tooFew) << mate.id;
      EXPECT_TRUE(toastWarns(*window));
    }
    if (components == 0) {
      run(*window, "asm_bom");
      EXPECT_EQ(toastText(*window), QStringLiteral("Die Stückliste gibt es für Baugruppen"));
      EXPECT_TRUE(toastWarns(*window));
      run(*window, "asm_explode");
      EXPECT_EQ(toastText(*window), QStringLiteral("Die Explosionsansicht gibt es für Baugruppen"));
      EXPECT_TRUE(toastWarns(*window));
    }
    insert(*window, welle);
  }
  insert(*window, welle);

  // Seen from above, the components lie side by side along X, so none hides another. The point
  // used below, x = 50, is the middle of the first one, which spans 0 to 100 and stays at its
  // file's position.
  window->context().viewer()->setStandardView(V3d_Zpos, false);
  window->context().viewer()->fitAll(false);
  QTest::qWait(50);
  for (const auto& mate : mates) {
    const QPoint at = window->context().viewer()->projectToWidget(gp_Pnt(50, 0, 20));
    // Hovering and then taking what was detected makes a real pick in the viewer without mouse
    // events. The checks after it make sure that something was picked, and on the first component;
    // otherwise the empty selection after the command would prove nothing.
    window->context().viewer()->context->MoveTo(at.x(), at.y(), window->context().viewer()->view, false);
    window->context().viewer()->context->SelectDetected(AIS_SelectionScheme_Replace);
    ASSERT_FALSE(window->context().scene()->selection().isEmpty());
    EXPECT_EQ(window->selectedComponent(), window->context().document()->document().components[0].id);
    clearToast(*window);
    run(*window, mate.id);
    EXPECT_TRUE(window->context().scene()->selection().isEmpty()) << mate.id;
    ASSERT_NE(window->matePanel(), nullptr);
    // Escape has to close the panel without a message. The panel may go a little later than the
    // key press, so the test waits for it, with the hang guard as the upper limit, before the next
    // mate starts.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(toastText(*window), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->matePanel() == nullptr; }, tvk::test::kHangGuardMs));
    EXPECT_TRUE(window->context().commands().action(QStringLiteral("f_box"))->isEnabled())
        << "held back no longer";
  }
  {
    ModalAnswer bom(QStringLiteral("Schließen"));
    run(*window, "asm_bom");
    EXPECT_EQ(bom.seen().title, QStringLiteral("Stückliste"));
  }
  {
    ModalAnswer explode(QStringLiteral("Schließen"));
    run(*window, "asm_explode");
    EXPECT_EQ(explode.seen().title, QStringLiteral("Explosionsansicht"));
  }
}

TEST(AssemblyDrawing, TheDrawingCommandFinishesTheSketchAlsoWithoutBodies) {
  auto window = shownWindow();
  window->startSketch(model::datumRef(model::OriginXY));
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  sketch::Sketch& sketch = *window->context().sketchEditor()->sketch();
  // A single line makes the sketch worth keeping but yields no body. The command therefore has to
  // finish the sketch as an undoable edit first and only then find that there is nothing to draw:
  // a message, and no drawing window.
  sketch.addLine(sketch.addPoint({0, 0}), sketch.addPoint({10, 0}));
  run(*window, "drawing");
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_TRUE(window->context().document()->undoLabel().endsWith(QStringLiteral(" bearbeiten")))
      << window->context().document()->undoLabel().toStdString();
  EXPECT_EQ(toastText(*window), QStringLiteral("Es gibt noch keine Körper für eine Zeichnung"));
  EXPECT_TRUE(window->findChildren<app::DrawingWindow*>().isEmpty());
}

class SolidEdgeAssembly : public ::testing::Test {
 protected:
  // The reader put in place here ignores the file's content and returns the fixture's members. It
  // reads them when it is called, so a test fills in occurrences or failure after SetUp and before
  // openFile. A failure gives the error text together with an empty list.
  void SetUp() override {
    a = writePart(dir, QStringLiteral("A.tvpart"), 0, 30);
    c = writePart(dir, QStringLiteral("C.tvpart"), 0, 40);
    assembly = dir.write(QStringLiteral("Getriebe.asm"), "von der Leseschnittstelle ersetzt");
    app::setSolidEdgeAssemblyReader([this](const QString& path, QString* error) {
      readPaths << path;
      if (!failure.isEmpty()) *error = failure;
      return failure.isEmpty() ? occurrences : std::vector<io::SolidEdgeOccurrence>{};
    });
    window = shownWindow();
  }
  // The reader is set for the whole program and holds a pointer to this fixture, so it has to be
  // taken out before the fixture is gone.
  void TearDown() override { app::setSolidEdgeAssemblyReader({}); }

  static io::SolidEdgeOccurrence occurrence(const QString& path, const char* name, double x) {
    io::SolidEdgeOccurrence o;
    o.path = path;
    o.storedPath = QStringLiteral("C:/Konstruktion/") + QFileInfo(path).fileName();
    o.name = QString::fromUtf8(name);
    // Rows of a 3 × 4 matrix: x' = -y + x, y' = x + 5, z' = z, where the x added in the first row
    // is the argument. With 100 passed in, the point (1, 0, 0) goes to (100, 6, 0).
    o.placement = {0, -1, 0, x, 1, 0, 0, 5, 0, 0, 1, 0};  // turned 90° about Z
    return o;
  }

  TempDir dir;
  QString a, c, assembly;
  std::vector<io::SolidEdgeOccurrence> occurrences;
  QString failure;
  QStringList readPaths;
  // Declared last and so destroyed first, while the folder and the reader's data still exist.
  std::unique_ptr<MainWindow> window;
};

TEST_F(SolidEdgeAssembly, OccurrencesBecomeGroundedComponentsAndMissingFilesAreNamedOnce) {
  // The path is only named here and no file is written, so both occurrences of B are missing.
  const QString b = dir.file(QStringLiteral("B.par"));
  occurrences = {occurrence(a, "A.par:1", 0), occurrence(b, "B.par:1", 100), occurrence(b, "B.par:2", 200),
                 occurrence(c, "C.PAR:1", 300)};
  ModalAnswer box(QStringLiteral("OK"));
  box.screenshot(QStringLiteral("asm-missing-files.png"));
  ASSERT_TRUE(window->openFile(assembly));
  EXPECT_EQ(readPaths, QStringList{assembly});

  app::DocumentController& controller = *window->context().document();
  const model::Document& document = controller.document();
  ASSERT_EQ(document.components.size(), 4u);
  // The lower-case ending ".par" is dropped from the name, while ".PAR" stays. A missing file
  // still gets its component with name, placement and path, so that it can be found later once the
  // file is put beside the assembly.
  const char* names[] = {"A:1", "B:1", "B:2", "C.PAR:1"};
  for (size_t i = 0; i < 4; ++i) {
    const model::Component& component = document.components[i];
    EXPECT_EQ(component.name, QString::fromLatin1(names[i]));
    EXPECT_TRUE(component.grounded);
    EXPECT_EQ(component.m, occurrences[i].placement);
    EXPECT_EQ(component.path, QFileInfo(occurrences[i].path).fileName());
  }
  EXPECT_EQ(controller.title(), QStringLiteral("Getriebe"));
  EXPECT_EQ(QDir(document.folder), QDir(dir.path()));
  // Opened, not edited: nothing to undo and nothing unsaved, yet no path of
  // its own, so that saving asks where to.
  EXPECT_EQ(controller.entryCount(), 1);
  EXPECT_FALSE(controller.canUndo());
  EXPECT_FALSE(controller.modified());
  EXPECT_FALSE(window->windowTitle().contains(u'*')) << window->windowTitle().toStdString();
  EXPECT_TRUE(controller.path().isEmpty());
  EXPECT_EQ(recentFiles(*window).value(0), assembly);
  EXPECT_EQ(window->context().ribbon()->currentPage(), window->context().ribbonPages().assemblyPage);
  // Four components but two bodies, those of A and C. The message counts the same way and names
  // B.par once, although it occurs twice.
  int placed = 0;
  for (const auto& entry : document.finalState.bodies) placed += entry.first >= model::kComponentBodyBase;
  EXPECT_EQ(placed, 2);

  ASSERT_TRUE(box.seen().shown);
  EXPECT_EQ(box.seen().title, QStringLiteral("Solid-Edge-Baugruppe"));
  EXPECT_EQ(
      box.seen().text,
      QStringLiteral("2 Komponenten geladen. Nicht gefunden (bitte neben die Baugruppe legen):\nB.par"));
}

TEST_F(SolidEdgeAssembly, EveryFilePresentGivesAToastAndBadPlacementsSitAtTheIdentity) {
  // The file exists but cannot be read as a part, which is not the same as missing: the result is
  // reported in a toast, not in a box.
  const QString b = dir.write(QStringLiteral("B.par"), "kein Solid Edge");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  occurrences = {occurrence(a, "A.par:1", 0), occurrence(b, "B.par:1", nan), occurrence(b, "B.par:2", 0),
                 occurrence(c, "C.par:1", std::numeric_limits<double>::infinity())};
  // The second row is all zero, so the matrix would flatten the part into a plane. The placement
  // is then dropped as a whole, the shift of 10 included, just like those with NaN or infinity.
  occurrences[2].placement = {1, 0, 0, 10, 0, 0, 0, 0, 0, 0, 1, 0};  // singular rotation
  // No box is expected. The answer is ready all the same, so that an unexpected box is closed and
  // makes the test fail instead of stopping it.
  ModalAnswer noBox(QStringLiteral("OK"));
  ASSERT_TRUE(window->openFile(assembly));
  EXPECT_FALSE(noBox.seen().shown);
  const model::Document& document = window->context().document()->document();
  ASSERT_EQ(document.components.size(), 4u);
  // B.par is there but no part: its two components stay empty, and the
  // message says so.
  ASSERT_FALSE(document.components[1].error.isEmpty());
  // A and C count as loaded, C although its placement was replaced. B.par is named once for its
  // two components, with the reason taken from the component itself.
  EXPECT_EQ(toastText(*window),
            QStringLiteral("2 von 4 Komponenten aus Solid Edge geladen – nicht lesbar: B.par (%1)")
                .arg(document.components[1].error));
  EXPECT_TRUE(toastWarns(*window));
  EXPECT_EQ(document.components[0].m, occurrences[0].placement);
  for (size_t i : {1u, 2u, 3u}) EXPECT_EQ(document.components[i].m, model::Component().m) << i;
  EXPECT_EQ(document.components[3].name, QStringLiteral("C:1"));
}

TEST_F(SolidEdgeAssembly, AReaderFailureLeavesTheOpenDocument) {
  // Some work in the document that a failed opening must leave alone. The file must not enter the
  // recent files either.
  commitBox(*window->context().document());
  const int entries = window->context().document()->entryCount();
  failure = QStringLiteral("Kein OLE-Verbunddokument");
  ModalAnswer box(QStringLiteral("OK"));
  EXPECT_FALSE(window->openFile(assembly));
  ASSERT_TRUE(box.seen().shown);
  EXPECT_EQ(box.seen().title, QStringLiteral("Solid-Edge-Baugruppe"));
  EXPECT_EQ(box.seen().text,
            QStringLiteral("Die Baugruppe konnte nicht gelesen werden:\nKein OLE-Verbunddokument"));
  EXPECT_EQ(window->context().document()->entryCount(), entries);
  EXPECT_TRUE(window->context().document()->document().components.empty());
  EXPECT_TRUE(recentFiles(*window).isEmpty());
}

// The generator's assembly with the real reader: each occurrence a grounded
// component from the part beside it, placed as the assembly says.
TEST(SolidEdgeAssemblyFile, GeneratedAssemblyOpensWithItsParts) {
  TempDir dir;
  for (const auto& [name, bytes] : solidEdgeFixtureSet()) {
    // Some names contain a subfolder, which has to exist before the file can be written.
    ASSERT_TRUE(QFileInfo(dir.file(name)).dir().mkpath(QStringLiteral(".")));
    dir.write(name, bytes);
  }
  const std::unique_ptr<MainWindow> window = shownWindow();
  ASSERT_TRUE(window->openFile(dir.file(QStringLiteral("baugruppe/Getriebe.asm"))));
  EXPECT_EQ(toastText(*window), QStringLiteral("3 Komponenten aus Solid Edge geladen"));
  const model::Document& document = window->context().document()->document();
  ASSERT_EQ(document.components.size(), 3u);
  EXPECT_EQ(document.components[0].name, QStringLiteral("Kasten:1"));
  EXPECT_EQ(document.components[1].name, QStringLiteral("Kasten:2"));
  EXPECT_EQ(document.components[2].name, QStringLiteral("Zylinder:1"));
  // Turned 90° about z and moved 100 mm along x.
  const std::array<double, 12> turned{0, -1, 0, 100, 1, 0, 0, 0, 0, 0, 1, 0};
  for (std::size_t k = 0; k < 12; ++k) EXPECT_NEAR(document.components[1].m[k], turned[k], 1e-12) << k;
  EXPECT_EQ(document.components[2].path, QStringLiteral("Zylinder.par"));

  // An assembly naming itself ten times: nothing loads, and the message does
  // not say otherwise.
  ASSERT_TRUE(window->openFile(dir.file(QStringLiteral("kreis/Kreis.asm"))));
  // Opened in the same window: ten components, not thirteen, so the new assembly has replaced the
  // one before. The components stay in the document even though none could be loaded.
  EXPECT_EQ(window->context().document()->document().components.size(), 10u);
  EXPECT_EQ(toastText(*window), QStringLiteral("0 von 10 Komponenten aus Solid Edge geladen – nicht lesbar: "
                                               "Kreis.asm (Baugruppe verweist zu tief auf sich selbst)"));
  EXPECT_TRUE(toastWarns(*window));
}

}  // namespace
}  // namespace tvk::test
