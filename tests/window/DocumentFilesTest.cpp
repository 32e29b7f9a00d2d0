// The window's document files: the question about unsaved changes on close
// and on new, saving under the current and a new name, opening by suffix, the
// recent files and their submenu, dropped files and files handed over by the
// platform.
#include "app/panel/CommandPanel.h"
#include "app/platform/ContentUri.h"
#include "app/shell/CommandRegistry.h"
#include "app/startup/PendingFile.h"
#include "app/tree/Browser.h"
#include "app/view/Scene.h"
#include "model/Origin.h"
#include "sketch/Sketch.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/SketchFixtures.h"
#include "tests/support/TestSupport.h"
#include "tests/window/FileFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace tvk::test {
namespace {

using app::DocumentController;
using app::MainWindow;

// Drives a main window through its file actions and checks the window, the controller's document,
// the settings and the files on disk after each step. Questions and file dialogs are answered by
// local objects that must exist before the call that raises them; what was shown is read from them
// afterwards. Several tests run their cases on one window, so the order of the cases matters: a
// cancelled or failed step has to leave the state the next one starts from. The assembly tests
// share a folder layout in which relative component paths change when the file moves.
const QString kAskText = QStringLiteral("Änderungen an „Unbenannt“ speichern?");

// Looks through the tool buttons marked with the "fileMenu" property for an entry that has both a
// submenu and the German title. The result is null if there is none, so callers have to check it.
QMenu* recentMenu(MainWindow& window) {
  for (QToolButton* button : window.findChildren<QToolButton*>())
    if (button->property("fileMenu").toBool())
      for (QAction* entry : button->menu()->actions())
        if (entry->menu() && entry->text() == QStringLiteral("Zuletzt geöffnet")) return entry->menu();
  return nullptr;
}

// The submenu as it shows when it opens.
QList<QAction*> openRecentMenu(MainWindow& window) {
  QMenu* menu = recentMenu(window);
  EXPECT_NE(menu, nullptr);
  if (!menu) return {};
  // Emitting the signal by hand runs whatever is connected to the menu's opening, without a popup
  // on the screen. The entries are read only after that.
  Q_EMIT menu->aboutToShow();
  return menu->actions();
}

// Sends a drag-enter event straight to the window and reports whether its handling accepted the
// data. Nothing is dropped, so it can be called repeatedly for the same data.
bool dragAccepted(MainWindow& window, const QMimeData& data) {
  QDragEnterEvent event(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // Starts out refused, so an accepted event at the end means that a handler took it.
  event.setAccepted(false);
  QCoreApplication::sendEvent(&window, &event);
  return event.isAccepted();
}

// As the desktop delivers a drop: the drag enters, and only an accepted one drops.
void drop(MainWindow& window, const QList<QUrl>& urls, const QString& text = {}) {
  QMimeData data;
  // URLs and text are set only when given, so a drag of plain text carries no URL list at all.
  if (!urls.isEmpty()) data.setUrls(urls);
  if (!text.isEmpty()) data.setText(text);
  // Acceptance depends on there being URLs, not on the kind of file: a text file's URL is accepted
  // here too, and it is the drop that ignores it.
  EXPECT_EQ(dragAccepted(window, data), !urls.isEmpty());
  if (!dragAccepted(window, data)) return;
  QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers directly, so the window's drop handler has run when this returns; work it
  // put off until later may still be outstanding.
  QCoreApplication::sendEvent(&window, &event);
}

// A part file holding one box.
QString writePart(const TempDir& dir, const QString& name) {
  model::Document document;
  document.addFeature(QStringLiteral("box"), {}, -1);
  // The name may contain folders, but they must exist already; the assembly fixture creates
  // a/teile before it writes its part there.
  const QString path = dir.file(name);
  // An EXPECT, since gtest's ASSERT macros return without a value and do not compile in a function
  // that returns one.
  EXPECT_TRUE(document.saveDocument(path));
  return path;
}

TEST(UnsavedChanges, ClosingAModifiedDocumentAsksAndFollowsTheAnswer) {
  struct Case {
    const char* answer;
    bool closes;
  };
  // One window: a cancelled quit leaves it as it was for the next answer.
  auto window = shownWindow();
  commitBox(*window->context().document());
  // The cancel case has to come first, because the other answer closes the window that both cases
  // use.
  for (const Case& c : {Case{"Abbrechen", false}, Case{"Nicht speichern", true}}) {
    SCOPED_TRACE(c.answer);
    FileDialogAnswers files(QString{});
    ModalAnswer answer(QString::fromUtf8(c.answer));
    window->context().commands().action(QStringLiteral("quit"))->trigger();
    EXPECT_EQ(answer.seen().title, QStringLiteral("Tarvik"));
    EXPECT_EQ(answer.seen().text, kAskText);
    EXPECT_EQ(answer.seen().buttons.size(), 3);
    for (const char* button : {"Speichern", "Nicht speichern", "Abbrechen"})
      EXPECT_TRUE(answer.seen().buttons.contains(QString::fromUtf8(button))) << button;
    EXPECT_EQ(window->isVisible(), !c.closes);
    // Only the window's geometry is written, and only when it closes.
    EXPECT_EQ(QSettings().contains(QStringLiteral("geometry")), c.closes);
    // Neither answer saves, so no file dialog may be asked for; the empty answer above would only
    // have cancelled one.
    EXPECT_TRUE(files.requests.isEmpty());
  }
}

TEST(UnsavedChanges, SaveAnsweredByACancelledSaveAsKeepsTheWindow) {
  auto window = shownWindow();
  commitBox(*window->context().document());
  FileDialogAnswers files(QString{});
  ModalAnswer answer(QStringLiteral("Speichern"));
  answer.screenshot(QStringLiteral("unsaved-changes.png"));
  window->close();
  EXPECT_TRUE(answer.seen().shown);
  // The document was never saved, so "Speichern" has to ask for a name. The empty answer cancels
  // that dialog, and closing the window after all would lose the box.
  ASSERT_EQ(files.requests.size(), 1);
  EXPECT_EQ(files.requests[0].caption, QStringLiteral("Speichern unter"));
  EXPECT_TRUE(window->isVisible());
  EXPECT_TRUE(window->context().document()->modified());
}

TEST(UnsavedChanges, ASketchBeingEditedIsCommittedBeforeTheQuestion) {
  TempDir dir;
  auto window = shownWindow();
  DocumentController& controller = *window->context().document();
  model::Feature* sketch = controller.document().addSketch(model::datumRef(model::OriginXY), -1);
  addRectangle(*sketch->sketch, {0, 0}, {40, 25});
  // The id is kept because the feature is looked up again through findFeature after the commit and
  // while editing, instead of relying on the earlier pointer.
  const int id = sketch->id;
  controller.commit(QStringLiteral("Skizze"));
  // Saving clears the modified state and names the document "s". The question further down can
  // therefore come only from what is drawn while the sketch is being edited.
  ASSERT_TRUE(controller.saveFile(dir.file(QStringLiteral("s.tvpart"))));
  window->editSketch(id);
  ASSERT_NE(window->context().sketchEditor(), nullptr);
  // Drawn straight into the document's sketch without a commit, so this change is still pending
  // when the question is due.
  addRectangle(*controller.document().findFeature(id)->sketch, {50, 0}, {60, 10});

  ModalAnswer answer(QStringLiteral("Abbrechen"));
  // The pending sketch is committed and its editor closed even though the answer is cancel;
  // cancelling keeps the document but does not reopen the editor. The undo label below shows that
  // the commit made an entry of its own.
  EXPECT_FALSE(window->confirmDiscard());
  EXPECT_EQ(window->context().sketchEditor(), nullptr);
  EXPECT_EQ(controller.undoLabel(),
            controller.document().findFeature(id)->name + QStringLiteral(" bearbeiten"));
  EXPECT_EQ(answer.seen().text, QStringLiteral("Änderungen an „s“ speichern?"));
}

TEST(UnsavedChanges, NewAnsweredWithCancelLeavesDocumentSceneAndCamera) {
  auto window = shownWindow();
  commitBox(*window->context().document());
  // The top view differs from the isometric one, so the camera comparisons can tell an untouched
  // view from one that was reset.
  window->context().viewer()->setStandardView(V3d_Zpos, false);
  const QJsonObject camera = window->context().viewer()->cameraToJson();
  const QJsonObject before = window->context().document()->document().toJson();
  {
    // The block ends this catcher before the one with the other answer is set up.
    ModalAnswer answer(QStringLiteral("Abbrechen"));
    window->context().commands().action(QStringLiteral("new"))->trigger();
    EXPECT_EQ(answer.seen().text, kAskText);
  }
  EXPECT_EQ(window->context().document()->document().toJson(), before);
  EXPECT_EQ(window->context().viewer()->cameraToJson(), camera);
  EXPECT_EQ(window->context().document()->document().finalState.bodies.size(), 1u);

  // Answered "Nicht speichern", new starts over in the isometric view.
  ModalAnswer discard(QStringLiteral("Nicht speichern"));
  window->context().commands().action(QStringLiteral("new"))->trigger();
  EXPECT_TRUE(window->context().document()->document().features.empty());
  EXPECT_FALSE(window->context().document()->modified());
  EXPECT_NE(window->context().viewer()->cameraToJson(), camera);
}

TEST(Saving, NeverSavedDocumentProposesTitleAndNativeFilterInLastDir) {
  struct Case {
    bool assembly;
    const char* file;
    const char* filter;
  };
  // One window: the cancelled save leaves the part as it was, and the
  // assembly case then adds its component.
  auto window = shownWindow();
  for (const Case& c : {Case{false, "Unbenannt.tvpart", "Tarvik-Bauteil (*.tvpart)"},
                        Case{true, "Unbenannt.tvasm", "Tarvik-Baugruppe (*.tvasm)"}}) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    // Each case has its own temporary folder, so the setting is written anew and the proposed path
    // must follow it.
    QSettings().setValue(QStringLiteral("lastDir"), dir.path());
    // One component is enough to turn the proposal from a part into an assembly: Unbenannt.tvpart
    // becomes Unbenannt.tvasm, and the filter changes with it.
    if (c.assembly) {
      model::Component component;
      component.id = 77;
      component.name = QStringLiteral("Teil");
      component.path = QStringLiteral("teil.tvpart");
      window->context().document()->document().components.push_back(component);
    }
    FileDialogAnswers files(QString{});
    // A cancelled dialog makes save report false, just as a failed write does for saveAs.
    EXPECT_FALSE(window->save());
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].kind, app::platform::FileDialogRequest::SaveFile);
    EXPECT_EQ(files.requests[0].caption, QStringLiteral("Speichern unter"));
    EXPECT_EQ(files.requests[0].dir, QDir(dir.path()).filePath(QString::fromUtf8(c.file)));
    EXPECT_EQ(files.requests[0].filter, QString::fromUtf8(c.filter));
  }
}

TEST(Saving, SaveAsAddsTheSuffixAndRemembersFileAndFolder) {
  TempDir dir;
  auto window = shownWindow();
  commitBox(*window->context().document());
  const QString path = dir.file(QStringLiteral("teil.tvpart"));
  // The answer has no suffix: "teil" is chosen and teil.tvpart must be the file written and
  // remembered.
  FileDialogAnswers files(dir.file(QStringLiteral("teil")));
  ASSERT_TRUE(window->save());
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(window->context().document()->path(), path);
  EXPECT_EQ(window->context().browser()->topLevelItem(0)->text(0), QStringLiteral("teil"))
      << "the tree's root, at once";
  EXPECT_FALSE(window->context().document()->modified());
  EXPECT_EQ(toastText(*window), QStringLiteral("Gespeichert"));
  // value(0) gives an empty text for an empty list, so a missing entry fails the comparison
  // instead of stopping the program.
  EXPECT_EQ(recentFiles(*window).value(0), path);
  EXPECT_EQ(QSettings().value(QStringLiteral("recent")).toStringList().value(0), path);
  EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), dir.path());

  // Saving again writes the same file without a dialog.
  commitBox(*window->context().document(), QStringLiteral("30"));
  ASSERT_TRUE(window->save());
  EXPECT_EQ(files.requests.size(), 1);
  model::Document reread;
  ASSERT_TRUE(reread.loadDocument(path));
  // One box was committed before the first save and one after it, so two features show that the
  // second save wrote the newer state.
  EXPECT_EQ(reread.features.size(), 2u);

  // The submenu shows the saved file first, by name, with its path as tool tip.
  const QList<QAction*> entries = openRecentMenu(*window);
  ASSERT_FALSE(entries.isEmpty());
  EXPECT_EQ(entries[0]->text(), QStringLiteral("teil.tvpart"));
  EXPECT_EQ(entries[0]->toolTip(), path);
}

TEST(Saving, CapitalSuffixOpensNativelyButSavesThroughSaveAs) {
  TempDir dir;
  const QString path = writePart(dir, QStringLiteral("TEIL.TVPART"));
  auto window = shownWindow();
  ASSERT_TRUE(window->openFile(path));
  EXPECT_EQ(window->context().document()->path(), path);
  FileDialogAnswers files(QString{});
  // The document has a path, yet the save asks for a name because the suffix is in capitals. The
  // cancelled dialog then makes it return false.
  EXPECT_FALSE(window->save());
  ASSERT_EQ(files.requests.size(), 1);
  EXPECT_EQ(files.requests[0].caption, QStringLiteral("Speichern unter"));
}

// An assembly in folder a whose component lies in a/teile.
struct AssemblyFixture {
  TempDir dir;
  QString part;
  QString assembly;
  // The folders come first, since the part and the assembly are saved into them. The empty b/c
  // lies two levels deep, so that saving the assembly there forces its component path to change.
  AssemblyFixture() {
    QDir(dir.path()).mkpath(QStringLiteral("a/teile"));
    QDir(dir.path()).mkpath(QStringLiteral("b/c"));
    part = writePart(dir, QStringLiteral("a/teile/teil.tvpart"));
    model::Document document;
    model::Component component;
    component.id = 5;
    component.name = QStringLiteral("Teil:1");
    // Relative to the assembly's own folder a, not to the temporary folder above it.
    component.path = QStringLiteral("teile/teil.tvpart");
    component.grounded = true;
    document.components.push_back(component);
    // Equal to the highest id in use, which is that of the only component.
    document.nextId = 5;
    assembly = dir.file(QStringLiteral("a/gruppe.tvasm"));
    EXPECT_TRUE(document.saveDocument(assembly));
  }
};

TEST(Saving, AssemblySavedElsewhereKeepsItsComponentsFound) {
  AssemblyFixture fixture;
  auto window = shownWindow();
  ASSERT_TRUE(window->openFile(fixture.assembly));
  model::Document& document = window->context().document()->document();
  ASSERT_EQ(document.finalState.bodies.size(), 1u);

  const QString moved = fixture.dir.file(QStringLiteral("b/c/gruppe.tvasm"));
  FileDialogAnswers files(moved);
  ASSERT_TRUE(window->saveAs());
  // From b/c two steps up lead to the temporary folder, and from there a/teile/teil.tvpart leads
  // to the part. The old text teile/teil.tvpart would point into b/c/teile, which does not exist.
  EXPECT_EQ(document.components[0].path, QStringLiteral("../../a/teile/teil.tvpart"));
  EXPECT_EQ(document.folder, QFileInfo(moved).absolutePath());

  auto reread = std::make_unique<model::Document>();
  ASSERT_TRUE(reread->loadDocument(moved));
  // Canonical paths drop the ".." steps and resolve links, so two spellings of one file compare
  // equal. For a file that does not exist the result would be empty and differ from the part's.
  EXPECT_EQ(QFileInfo(reread->resolvePath(reread->components[0].path)).canonicalFilePath(),
            QFileInfo(fixture.part).canonicalFilePath());
  // The body count is taken after a recompute, so it shows that the part file was really found
  // through the new path.
  reread->recompute();
  EXPECT_EQ(reread->finalState.bodies.size(), 1u);
}

TEST(Saving, UndoAcrossASaveAsIntoAnotherFolderKeepsTheComponentsFound) {
  AssemblyFixture fixture;
  auto window = shownWindow();
  ASSERT_TRUE(window->openFile(fixture.assembly));
  DocumentController& controller = *window->context().document();
  model::Document& document = controller.document();
  document.components[0].m[3] = 25;  // moved along X, still in the old folder
  controller.commit(QStringLiteral("Komponente bewegen"));

  const QString moved = fixture.dir.file(QStringLiteral("b/c/gruppe.tvasm"));
  FileDialogAnswers files(moved);
  ASSERT_TRUE(window->saveAs());
  const QString fromThere = QStringLiteral("../../a/teile/teil.tvpart");
  // The saved state is the file: committing it again is no edit.
  const int entries = controller.entryCount();
  // The save rewrote the component path. If the controller still held the state with the old path,
  // this commit would see a difference and add an entry.
  controller.commit(QStringLiteral("Nichts"));
  EXPECT_EQ(controller.entryCount(), entries);
  EXPECT_FALSE(controller.modified());

  // The states reached by undo and redo were recorded while the assembly lay in folder a. Their
  // component paths must have been moved too, or the part would be searched for in b/c/teile and
  // the body would be lost.
  for (const double x : {0.0, 25.0, 0.0}) {  // undo, redo, undo
    SCOPED_TRACE(x);
    if (x == 0)
      controller.undo();
    else
      controller.redo();
    ASSERT_EQ(document.components.size(), 1u);
    EXPECT_EQ(document.components[0].m[3], x);
    EXPECT_EQ(document.components[0].path, fromThere);
    EXPECT_TRUE(document.components[0].error.isEmpty()) << document.components[0].error.toStdString();
    EXPECT_EQ(document.finalState.bodies.size(), 1u);
  }
  ASSERT_TRUE(window->save());
  EXPECT_EQ(files.requests.size(), 1) << "saved under the new name without asking";

  model::Document reread;
  ASSERT_TRUE(reread.loadDocument(moved));
  ASSERT_EQ(reread.components.size(), 1u);
  // The last step of the loop was an undo, so the file has to hold X = 0 and not 25.
  EXPECT_EQ(reread.components[0].m[3], 0);
  reread.recompute();
  EXPECT_TRUE(reread.components[0].error.isEmpty()) << reread.components[0].error.toStdString();
  EXPECT_EQ(reread.finalState.bodies.size(), 1u);
}

TEST(Saving, FailedSaveAsChangesNothingButShowsTheReason) {
  AssemblyFixture fixture;
  auto window = shownWindow();
  ASSERT_TRUE(window->openFile(fixture.assembly));
  DocumentController& controller = *window->context().document();
  commitBox(controller);
  const QString folder = controller.document().folder;

  // The fixture makes no folder "fehlt", so the file cannot be written there.
  FileDialogAnswers files(fixture.dir.file(QStringLiteral("fehlt/gruppe.tvasm")));
  ModalAnswer answer(QStringLiteral("OK"));
  answer.screenshot(QStringLiteral("save-failed.png"));
  EXPECT_FALSE(window->saveAs());
  EXPECT_EQ(answer.seen().title, QStringLiteral("Tarvik"));
  EXPECT_TRUE(answer.seen().text.startsWith(QStringLiteral("Speichern fehlgeschlagen:\n")))
      << answer.seen().text.toStdString();
  // Longer than the lead-in alone, so a reason must follow it; its wording is left open.
  EXPECT_GT(answer.seen().text.size(), QStringLiteral("Speichern fehlgeschlagen:\n").size());
  EXPECT_EQ(answer.seen().buttons, QStringList{QStringLiteral("OK")});
  EXPECT_EQ(controller.path(), fixture.assembly);
  EXPECT_TRUE(controller.modified());
  // Converting the path before the write succeeded would leave ../a/teile/teil.tvpart here, which
  // folder a does not resolve.
  EXPECT_EQ(controller.document().components[0].path, QStringLiteral("teile/teil.tvpart"));
  EXPECT_EQ(controller.document().folder, folder);
  EXPECT_EQ(recentFiles(*window).value(0), fixture.assembly);

  // The next save still writes paths the old folder resolves.
  ASSERT_TRUE(window->save());
  model::Document reread;
  ASSERT_TRUE(reread.loadDocument(fixture.assembly));
  EXPECT_EQ(reread.components[0].path, QStringLiteral("teile/teil.tvpart"));
  // Nor were the undo states moved.
  controller.undo();
  // The state before the box was recorded in folder a and must still carry the path as seen from
  // there.
  EXPECT_EQ(controller.document().components[0].path, QStringLiteral("teile/teil.tvpart"));
}

TEST(OpenFile, OpensBySuffixAndKeepsTheDocumentOnFailure) {
  TempDir dir;
  const QString part = writePart(dir, QStringLiteral("platte.tvpart"));
  // JSON that breaks off inside an array: the suffix is right, but the content cannot be parsed.
  const QString broken = dir.write(QStringLiteral("kaputt.tvpart"), "{ \"features\": [");
  const QString notes = dir.write(QStringLiteral("notes.txt"), "Notizen");
  const QString step = dir.write(QStringLiteral("kaputt.step"), "ISO-10303-21;\nkein STEP\n");
  struct Case {
    QString path;
    // Tells which half of the checks applies: the new file's path and name, or a document that is
    // the same as before.
    bool opened;
    const char* button;  // of the box or dialog that reports the failure
    QString text;        // the box's text begins with it
  };
  // One window: each failure is checked to leave it as it was, so the next
  // case, and last the file that opens, find the same state.
  const Case cases[] = {
      {broken, false, "OK", QStringLiteral("Datei konnte nicht geöffnet werden:\nDatei beschädigt: ")},
      {notes, false, "OK", QStringLiteral("Dieses Dateiformat wird nicht unterstützt.")},
      {step, false, "Schließen", {}},  // the import-information dialog
      {part, true, nullptr, {}},
  };
  auto window = shownWindow();
  commitBox(*window->context().document());
  const QJsonObject before = window->context().document()->document().toJson();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    // The case that opens expects no box. It gets "-" as its button text, and the check below
    // makes sure that nothing was shown.
    ModalAnswer answer(c.button ? QString::fromUtf8(c.button) : QStringLiteral("-"));
    EXPECT_EQ(window->openFile(c.path), c.opened);
    // The document is modified, yet opening the part shows no question: openFile itself does not
    // ask about unsaved changes. The recent-files entries and dropped part files do ask before
    // they open.
    EXPECT_EQ(answer.seen().shown, c.button != nullptr);
    if (c.opened) {
      EXPECT_EQ(window->context().document()->path(), c.path);
      // The list holds this one file, so the three failed attempts before it left no entry.
      EXPECT_EQ(recentFiles(*window), QStringList{c.path});
      EXPECT_EQ(window->context().browser()->topLevelItem(0)->text(0), QStringLiteral("platte"));
      EXPECT_FALSE(window->context().document()->modified());
      continue;
    }
    // The comparison with a QLatin1String is by content, not by pointer. The button is not null
    // here, as the case without one has already moved on.
    if (c.button == QLatin1String("OK")) {
      EXPECT_EQ(answer.seen().title, QStringLiteral("Tarvik"));
      EXPECT_TRUE(answer.seen().text.startsWith(c.text)) << answer.seen().text.toStdString();
    } else {
      EXPECT_EQ(answer.seen().title, QStringLiteral("STEP"));
    }
    EXPECT_EQ(window->context().document()->document().toJson(), before);
    EXPECT_TRUE(window->context().document()->path().isEmpty());
    EXPECT_TRUE(recentFiles(*window).isEmpty());
  }
}

TEST(OpenFile, ForeignFileBecomesANewUnsavedDocumentNamedAfterIt) {
  TempDir dir;
  const QString step = dir.file(QStringLiteral("model.step"));
  ASSERT_TRUE(writeBoxes(step, {QStringLiteral("Klotz")}));
  auto window = shownWindow();
  commitBox(*window->context().document());
  ASSERT_TRUE(window->openFile(step));
  DocumentController& controller = *window->context().document();
  EXPECT_EQ(controller.title(), QStringLiteral("model"));
  // The imported content belongs to no file of the program yet, so the path stays empty and the
  // save below has to ask for a name.
  EXPECT_TRUE(controller.path().isEmpty());
  ASSERT_EQ(controller.document().features.size(), 1u);
  EXPECT_EQ(controller.document().features[0]->type, QStringLiteral("import"));
  EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("model")))
      << window->windowTitle().toStdString();
  EXPECT_TRUE(recentFiles(*window).isEmpty());

  QSettings().setValue(QStringLiteral("lastDir"), dir.path());
  FileDialogAnswers files(QString{});
  EXPECT_FALSE(window->save());
  ASSERT_EQ(files.requests.size(), 1);
  // The proposal joins the last folder, the title taken from the foreign file and the native
  // suffix: model.step leads to model.tvpart.
  EXPECT_EQ(files.requests[0].dir, dir.file(QStringLiteral("model.tvpart")));
}

TEST(OpenFile, OpenDialogAsksFirstThenRemembersTheFolder) {
  TempDir dir;
  const QString part = writePart(dir, QStringLiteral("platte.tvpart"));
  auto window = shownWindow();
  FileDialogAnswers files(part);
  // The new window's document is unmodified, so no answer to a question about changes is prepared.
  window->context().commands().action(QStringLiteral("open"))->trigger();
  ASSERT_EQ(files.requests.size(), 1);
  EXPECT_EQ(files.requests[0].caption, QStringLiteral("Öffnen"));
  EXPECT_TRUE(files.requests[0].dir.isEmpty());  // no folder chosen yet
  EXPECT_TRUE(files.requests[0].filter.contains(QStringLiteral("*.tvpart")));
  EXPECT_EQ(window->context().document()->path(), part);
  EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), dir.path());
}

TEST(OpenFile, UnreadableSolidEdgeAssemblyGivesTheReadersReason) {
  TempDir dir;
  // The suffix picks the assembly reader, and the content then makes it fail.
  const QString path = dir.write(QStringLiteral("baugruppe.asm"), "keine Baugruppe");
  auto window = shownWindow();
  ModalAnswer answer(QStringLiteral("OK"));
  EXPECT_FALSE(window->openFile(path));
  const QString leadIn = QStringLiteral("Die Baugruppe konnte nicht gelesen werden:\n");
  EXPECT_EQ(answer.seen().title, QStringLiteral("Solid-Edge-Baugruppe"));
  EXPECT_TRUE(answer.seen().text.startsWith(leadIn));
  EXPECT_GT(answer.seen().text.size(), leadIn.size());
  EXPECT_TRUE(recentFiles(*window).isEmpty());
}

TEST(RecentFiles, NewestFirstWithoutDuplicatesAndAtMostTwelve) {
  auto window = shownWindow();
  EXPECT_TRUE(recentFiles(*window).isEmpty());
  const QList<QAction*> empty = openRecentMenu(*window);
  // An empty list still gives one entry, a disabled placeholder, so the count here is 1 and not 0.
  ASSERT_EQ(empty.size(), 1);
  EXPECT_EQ(empty[0]->text(), QStringLiteral("(keine)"));
  EXPECT_FALSE(empty[0]->isEnabled());

  QStringList added;
  // Thirteen files are one more than the list holds. The newest go to the front, so teil13 to
  // teil2 remain and teil1 drops out.
  for (int i = 1; i <= 13; ++i) {
    added.prepend(QStringLiteral("/daten/teil%1.tvpart").arg(i));
    window->addRecentFile(added.first());
  }
  EXPECT_EQ(recentFiles(*window), added.mid(0, 12));
  // An entry already in the list moves to the front instead of being added again, so the size
  // stays at 12 and nothing drops out.
  window->addRecentFile(QStringLiteral("/daten/teil5.tvpart"));
  EXPECT_EQ(recentFiles(*window).size(), 12);
  EXPECT_EQ(recentFiles(*window).count(QStringLiteral("/daten/teil5.tvpart")), 1);
  EXPECT_EQ(recentFiles(*window).first(), QStringLiteral("/daten/teil5.tvpart"));
  // Written in two ways, one file counts twice.
  window->addRecentFile(QStringLiteral("/Daten/teil5.tvpart"));
  // Paths are compared as written: the capital letter and the doubled slash each make a new entry.
  // The two additions push teil2 and teil3 off the end.
  window->addRecentFile(QStringLiteral("/daten//teil5.tvpart"));
  EXPECT_EQ(recentFiles(*window).mid(0, 3),
            (QStringList{QStringLiteral("/daten//teil5.tvpart"), QStringLiteral("/Daten/teil5.tvpart"),
                         QStringLiteral("/daten/teil5.tvpart")}));
  EXPECT_EQ(QSettings().value(QStringLiteral("recent")).toStringList(), recentFiles(*window));

  const QList<QAction*> entries = openRecentMenu(*window);
  ASSERT_EQ(entries.size(), 12);
  // The text is the bare file name, so the first three entries look the same and the tool tip
  // alone tells them apart.
  EXPECT_EQ(entries[1]->text(), QStringLiteral("teil5.tvpart"));
  EXPECT_EQ(entries[1]->toolTip(), QStringLiteral("/Daten/teil5.tvpart"));

  // A new window reads the list back.
  auto again = std::make_unique<MainWindow>();
  // The second window is never shown; its list must come from the stored settings as soon as it is
  // constructed.
  EXPECT_EQ(recentFiles(*again), recentFiles(*window));
}

TEST(RecentFiles, AmpersandInAFileNameShowsAsWritten) {
  auto window = shownWindow();
  window->addRecentFile(QStringLiteral("/daten/Kosten&Nutzen.tvpart"));
  const QList<QAction*> entries = openRecentMenu(*window);
  // Qt takes a single "&" in an action's text as the mark of a shortcut letter and does not draw
  // it. The default icon text has such marks removed, so it shows whether the ampersand was
  // escaped.
  ASSERT_EQ(entries.size(), 1);
  // What the menu draws: no letter underlined, no character lost.
  EXPECT_EQ(entries[0]->iconText(), QStringLiteral("Kosten&Nutzen.tvpart"));
  EXPECT_EQ(entries[0]->toolTip(), QStringLiteral("/daten/Kosten&Nutzen.tvpart"));
}

TEST(RecentFiles, EntryWhoseFileIsGoneAsksThenFailsAndStays) {
  TempDir dir;
  // Only the path is formed; no file is ever written there.
  const QString gone = dir.file(QStringLiteral("weg.tvpart"));
  auto window = shownWindow();
  window->addRecentFile(gone);
  commitBox(*window->context().document());
  const QList<QAction*> entries = openRecentMenu(*window);
  ASSERT_EQ(entries.size(), 1);

  // The catchers answer in order: the question first, then the failure.
  ModalAnswer ask(QStringLiteral("Nicht speichern"));
  // One trigger raises both boxes before it returns, so both answers must be in place beforehand.
  ModalAnswer failure(QStringLiteral("OK"));
  entries[0]->trigger();
  EXPECT_EQ(ask.seen().text, kAskText);
  EXPECT_TRUE(failure.seen().text.startsWith(QStringLiteral("Datei konnte nicht geöffnet werden:\n")));
  EXPECT_EQ(recentFiles(*window), QStringList{gone});
  // Agreeing to discard the changes does not yet clear the document: the box is still there after
  // the file failed to open.
  EXPECT_EQ(window->context().document()->document().features.size(), 1u);
}

TEST(DroppedFiles, NativeFilesAskForeignFilesAreImportedOthersIgnored) {
  TempDir dir;
  const QString part = writePart(dir, QStringLiteral("platte.tvpart"));
  const QString step = dir.file(QStringLiteral("klotz.step"));
  ASSERT_TRUE(writeBoxes(step, {QStringLiteral("Klotz")}));
  const QString asmUpper = dir.write(QStringLiteral("A.ASM"), "keine Baugruppe");
  const QString text = dir.write(QStringLiteral("liesmich.txt"), "Text");
  auto window = shownWindow();
  DocumentController& controller = *window->context().document();

  {  // A text file and a drag without files change nothing and ask nothing.
    // The committed box makes the document modified, so a question would appear if either drop led
    // to one.
    commitBox(controller);
    const QJsonObject before = controller.document().toJson();
    ModalAnswer none(QStringLiteral("Abbrechen"));
    drop(*window, {QUrl::fromLocalFile(text)});
    drop(*window, {}, QStringLiteral("nur Text"));
    // Gives anything the drop put off time to run before the absence of a question is checked.
    QTest::qWait(50);
    EXPECT_FALSE(none.seen().shown);
    EXPECT_EQ(controller.document().toJson(), before);
  }
  {  // A STEP file joins the open document without a question.
    ModalAnswer none(QStringLiteral("Abbrechen"));
    drop(*window, {QUrl::fromLocalFile(step)});
    EXPECT_FALSE(none.seen().shown);
    // The box and the import make two features. The path stays empty, so the file was added to the
    // document and not opened in its place.
    ASSERT_EQ(controller.document().features.size(), 2u);
    EXPECT_EQ(controller.document().features[1]->type, QStringLiteral("import"));
    EXPECT_TRUE(controller.path().isEmpty());
  }
  {  // A Solid Edge assembly in capitals is no assembly to the drop: the import says where it opens.
    ModalAnswer none(QStringLiteral("Schließen"));
    drop(*window, {QUrl::fromLocalFile(asmUpper)});
    EXPECT_FALSE(none.seen().shown);
    EXPECT_TRUE(test::toastText(*window).contains(QStringLiteral("mit „Öffnen“ als Baugruppe")))
        << test::toastText(*window).toStdString();
    // The count is unchanged from the block before, so the refused assembly added no feature.
    EXPECT_EQ(controller.document().features.size(), 2u);
  }
  {  // A part file asks about the modified document, then opens.
    ModalAnswer ask(QStringLiteral("Nicht speichern"));
    drop(*window, {QUrl::fromLocalFile(part)});
    EXPECT_EQ(ask.seen().text, kAskText);
    EXPECT_EQ(controller.path(), part);
  }
}

TEST(PendingFile, EveryActivationArmsItsOwnDelayedShot) {
  QObject context;
  int runs = 0;
  app::runOnEveryActivation(&context, [&runs] { ++runs; });
  // The signal is emitted by hand, without a real change of the application's state. Two
  // activations with a deactivation between them must lead to two runs.
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  QTest::qWait(120);
  // Nothing may have run after 120 ms, which shows that the call is delayed and not made directly
  // by the signal.
  EXPECT_EQ(runs, 0);
  EXPECT_TRUE(QTest::qWaitFor([&runs] { return runs == 2; }, tvk::test::kHangGuardMs));
  // The wait above ends as soon as the count is 2. This further pause would let a surplus third
  // run show up.
  QTest::qWait(300);
  EXPECT_EQ(runs, 2);
}

TEST(PendingFile, HandedOverFileOpensAfterTheQuestionAndAFailedCopyWarns) {
  TempDir dir;
  const QString part = writePart(dir, QStringLiteral("platte.tvpart"));
  auto window = shownWindow();
  DocumentController& controller = *window->context().document();
  commitBox(controller);

  {  // Nothing handed over: nothing happens.
    ModalAnswer none(QStringLiteral("Abbrechen"));
    // An empty request stands for no file handed over; the document must stay modified and no
    // question may appear.
    app::platform::setPendingOpenRequest(QString());
    app::openPendingFile(window.get());
    QTest::qWait(50);
    EXPECT_FALSE(none.seen().shown);
    EXPECT_TRUE(controller.modified());
  }
  {  // A copy that cannot be made: a warning toast with the reason.
    ModalAnswer none(QStringLiteral("Abbrechen"));
    // The folder exists but the file does not, so copying it fails. This has to happen before the
    // question, as no box may be shown.
    app::platform::setPendingOpenRequest(
        QUrl::fromLocalFile(dir.file(QStringLiteral("fehlt.tvpart"))).toString());
    app::openPendingFile(window.get());
    QTest::qWait(50);
    EXPECT_FALSE(none.seen().shown);
    EXPECT_TRUE(toastText(*window).startsWith(QStringLiteral("Datei nicht lesbar: ")))
        << toastText(*window).toStdString();
    EXPECT_TRUE(controller.modified());
  }
  {  // A copied file opens once the unsaved changes are answered.
    ModalAnswer ask(QStringLiteral("Nicht speichern"));
    app::platform::setPendingOpenRequest(QUrl::fromLocalFile(part).toString());
    app::openPendingFile(window.get());
    // Checked without waiting: the question and the opening are both over when openPendingFile
    // returns.
    EXPECT_EQ(ask.seen().text, kAskText);
    EXPECT_FALSE(controller.path().isEmpty());
    EXPECT_NE(controller.path(), part);  // the local copy
    EXPECT_EQ(QFileInfo(controller.path()).fileName(), QStringLiteral("platte.tvpart"));
    // The discarded document held one box as well, so this count alone proves little; the path and
    // file name above show that the copy was opened.
    EXPECT_EQ(controller.document().features.size(), 1u);
  }
}

}  // namespace
}  // namespace tvk::test
