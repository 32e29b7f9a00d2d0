// The macro editor on the X server: its looks, runs of the example and of
// failing macros as undo steps, where relative file names land, a file
// opened in the middle of a run, the recorder, and macro files.
#include "app/macros/MacroDialog.h"
#include "app/macros/MacrosModule.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowContext.h"
#include "app/view/Scene.h"
#include "io/Import.h"
#include "model/Document.h"
#include "model/Feature.h"
#include "model/macro/Macro.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/WindowFixtures.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTest>

namespace tvk::test {
namespace {

using app::MacroDialog;

// Blank lines are dropped, so an empty log gives an empty list. Callers that use last() need at
// least one line in it.
QStringList logLines(const MacroDialog& dialog) {
  return dialog.log()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Finds a button by its exact visible caption. The result is nullptr when no caption matches, and
// callers use it at once, so changing a caption in the dialog means changing it here too.
QPushButton* button(const MacroDialog& dialog, const QString& text) {
  for (QPushButton* b : dialog.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// A new part with one box of width "Breite" (parameter 40 mm), as one undo step.
void boxPart(app::DocumentController& controller) {
  controller.newDocument();
  // Taken after newDocument(), so that the reference is to the new part and not to the one before
  // it.
  model::Document& doc = controller.document();
  doc.parameters.push_back({QStringLiteral("Breite"), QStringLiteral("40"), QStringLiteral("mm")});
  // The length names the parameter instead of a number, so a macro that sets Breite changes the
  // box: 40 gives 40 × 20 × 10 = 8000 mm³, 52 gives 10400 mm³, and 0 makes the feature fail.
  doc.addFeature(QStringLiteral("box"), {{"length", "Breite"}, {"width", "20 mm"}, {"height", "10 mm"}}, -1);
  controller.commit(QStringLiteral("Aufbau"));
}

// Runs the macro text from the dialog's "Ausführen".
void runText(MacroDialog& dialog, const QString& text) {
  // Replaces the previous macro text. click() runs the connected slot before it returns, so the
  // log, the undo entries and the written files can be checked right after this helper.
  dialog.editor()->setPlainText(text);
  button(dialog, QStringLiteral("Ausführen"))->click();
}

TEST(MacroDialog, LooksAndRunsTheExampleAsOneUndoStep) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  controller.newDocument();
  // The baseline for the undo count. A new document may already have entries, so the run is
  // measured as a difference.
  const int entries = controller.entryCount();
  window->context().commands().action(QStringLiteral("macro"))->trigger();
  // The dialog deletes itself on close, which would leave a plain pointer dangling. QPointer turns
  // null instead, and the end of the test relies on that.
  QPointer<MacroDialog> dialog = window->findChild<MacroDialog*>();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Makros"));
  EXPECT_GE(dialog->width(), 820);
  EXPECT_GE(dialog->height(), 620);
  EXPECT_EQ(dialog->editor()->font().pixelSize(), 11);
  EXPECT_EQ(dialog->editor()->toPlainText(), model::macroExample());
  EXPECT_EQ(dialog->log()->font().pixelSize(), 10);
  EXPECT_TRUE(dialog->log()->isReadOnly());
  EXPECT_EQ(dialog->log()->maximumHeight(), 130);
  const auto* hint = dialog->findChild<QLabel*>(QStringLiteral("Hint"));
  ASSERT_TRUE(hint);
  EXPECT_TRUE(hint->text().startsWith(QStringLiteral("<b>Befehle:</b> parameter NAME = AUSDRUCK · ")));
  // Ten separators mean eleven entries in the hint. A command added to or removed from the hint
  // changes this number.
  EXPECT_EQ(hint->text().count(QStringLiteral(" · ")), 10);
  EXPECT_TRUE(hint->text().endsWith(QStringLiteral("für jede variante { … } · # Kommentar")));
  QStringList texts;
  for (QPushButton* b : dialog->findChildren<QPushButton*>())
    if (b->parentWidget() != dialog->editor()) texts.append(b->text());
  for (const char* text : {"● Aufzeichnen", "Laden …", "Speichern …", "Ausführen"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(text))) << text;
  EXPECT_TRUE(button(*dialog, QStringLiteral("Ausführen"))->isDefault());

  // The three side buttons keep the dialog open (the file dialogs cancelled).
  app::platform::setFileDialogOverride([](const app::platform::FileDialogRequest&) { return QStringList(); });
  // The record button comes last because its click really starts a recording, which has to be
  // ended after the loop.
  for (const char* text : {"Laden …", "Speichern …", "● Aufzeichnen"}) {
    button(*dialog, QString::fromUtf8(text))->click();
    // Lets events posted by the click run before the check, so that a delayed close would show up
    // too.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog && dialog->isVisible()) << text;
  }
  app::platform::setFileDialogOverride({});
  // Ends the recording started by the last click in the loop. The recorder writes to the log and
  // the editor, so both are reset before the run, whose log is compared line by line.
  dialog->toggleRecording();
  dialog->log()->clear();

  dialog->editor()->setPlainText(model::macroExample());
  button(*dialog, QStringLiteral("Ausführen"))->click();
  EXPECT_EQ(logLines(*dialog),
            QStringList({QStringLiteral("Platte 40 × 40 × 8"), QStringLiteral("Platte 80 × 80 × 8"),
                         QStringLiteral("Platte 120 × 120 × 8"), QStringLiteral("✓ Fertig")}));
  // A run stores its text in the settings under macro/last.
  EXPECT_EQ(QSettings().value(QStringLiteral("macro/last")).toString(), model::macroExample());
  // A null cursor means that the run left no override cursor, such as a wait cursor, on the
  // application's stack.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The example goes through three plate sizes and builds a box, yet the whole run adds a single
  // entry.
  ASSERT_EQ(controller.entryCount(), entries + 1);
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Makro"));
  // The example's last line builds one box.
  EXPECT_EQ(controller.document().finalState.bodies.size(), 1u);
  window->context().scene()->flush();
  dialog->grab().save(screenshotPath(QStringLiteral("macro-dialog.png")));

  dialog->close();
  // close() only schedules the deletion. No event loop runs here, so the deferred delete is
  // delivered by hand before the pointer is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(dialog);
}

TEST(MacroDialog, AFailingRunKeepsWhatChangedInOneStep) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  // On the stack although it has a parent: it is declared after the window and so destroyed before
  // it, which takes it off the window's child list. In the opposite order the window would delete
  // it as well.
  MacroDialog dialog(&window->context(), window.get());
  // newEntries is the number of undo entries the run adds, and failure is the beginning of the
  // last log line.
  struct Case {
    const char* text;
    int newEntries;
    const char* failure;
  };
  const Case cases[] = {
      {"gibtsnicht\nparameter A = 1", 0, "✗ Zeile 1: Unbekannter Befehl „gibtsnicht“"},
      {"parameter A = 1\nparameter B = 2\nparameter C = A +", 1, "✗ Zeile 3: C: "},
  };
  for (const Case& c : cases) {
    controller.newDocument();
    const int entries = controller.entryCount();
    runText(dialog, QString::fromUtf8(c.text));
    const QStringList lines = logLines(dialog);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().startsWith(QString::fromUtf8(c.failure))) << lines.last().toStdString();
    EXPECT_EQ(controller.entryCount(), entries + c.newEntries) << c.text;
    // Without a new entry there is no undo step of the run to look at.
    if (c.newEntries == 0) continue;
    EXPECT_EQ(controller.undoLabel(), QStringLiteral("Makro"));
    QStringList names;
    for (const model::Parameter& p : controller.document().parameters) names.append(p.name);
    EXPECT_TRUE(names.contains(QStringLiteral("A")) && names.contains(QStringLiteral("B")));
  }

  // No statement fails, but the rebuild leaves the box failing: no "✓ Fertig".
  boxPart(controller);
  // Setting an existing parameter replaces its expression. The statement itself is valid, but the
  // box length becomes 0, which shows up only in the rebuild.
  runText(dialog, QStringLiteral("parameter Breite = 0"));
  EXPECT_EQ(logLines(dialog).last(),
            QStringLiteral("⚠ Fertig, aber 1 Feature mit Fehler: Quader1 – Maße müssen größer als 0 sein"));
}

TEST(MacroDialog, RelativeNamesFollowTheLastFolderThenTheMacroFile) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  boxPart(controller);
  TempDir home, last, macros;
  const QByteArray realHome = qgetenv("HOME");
  // With neither a last folder nor a macro file, relative names land in the home folder. It is
  // pointed at a temporary one so that the export can be found and the real home stays untouched.
  qputenv("HOME", QFile::encodeName(home.path()));
  // A guard and not a call at the end, because a failing ASSERT leaves the function early and
  // later tests would inherit the changed HOME.
  const auto restoreHome = qScopeGuard([&] { qputenv("HOME", realHome); });
  MacroDialog dialog(&window->context(), window.get());

  runText(dialog, QStringLiteral("exportiere \"a.step\""));
  EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("a.step"))))
      << logLines(dialog).join('|').toStdString();
  // The setting changes while the dialog is already open, and the next run has to follow it.
  QSettings().setValue(QStringLiteral("lastDir"), last.path());
  runText(dialog, QStringLiteral("exportiere \"b.step\""));
  EXPECT_TRUE(QFileInfo::exists(last.file(QStringLiteral("b.step"))));
  // The written file holds the box, read back by the import.
  const io::ImportResult read = io::importShapes(last.file(QStringLiteral("b.step")));
  ASSERT_TRUE(read.ok);
  ASSERT_EQ(read.bodies.size(), 1u);
  EXPECT_NEAR(measure(read.bodies[0].shape).volume, 40.0 * 20.0 * 10.0, 1e-3);

  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest&) {
    return QStringList{macros.file(QStringLiteral("m.tvmacro"))};
  });
  // Saving ties the dialog to m.tvmacro, so c.step below lands beside that file and no longer in
  // the folder used for b.step.
  dialog.save();
  // The override holds a reference to the local folder object, so it has to go before the test
  // ends.
  app::platform::setFileDialogOverride({});
  runText(dialog, QStringLiteral("exportiere \"c.step\""));
  EXPECT_TRUE(QFileInfo::exists(macros.file(QStringLiteral("c.step"))));

  // Every body hidden.
  controller.document().hidden[controller.document().finalState.bodies.begin()->first] = true;
  controller.commit(QStringLiteral("Ausblenden"));
  runText(dialog, QStringLiteral("exportiere \"d.step\""));
  EXPECT_EQ(logLines(dialog).last(), QStringLiteral("✗ Zeile 1: d.step: keine Körper"));
}

TEST(MacroDialog, AWriteOutsideTheMacroFolderAsksOncePerRun) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  boxPart(controller);
  TempDir root;
  QDir(root.path()).mkpath(QStringLiteral("makros"));
  // The macro folder is a subfolder of the temporary root. Thus "../x.step" leaves the macro
  // folder but still lands inside the root, which is removed with the test.
  QSettings().setValue(QStringLiteral("lastDir"), root.file(QStringLiteral("makros")));
  MacroDialog dialog(&window->context(), window.get());

  {
    // Has to exist before the run starts, since the question opens while runText is still inside
    // the click.
    ModalAnswer refuse(QStringLiteral("Abbrechen"));
    runText(dialog, QStringLiteral("exportiere \"../x.step\""));
    EXPECT_TRUE(refuse.seen().shown);
    // The question shows the folder and the relative name simply joined, with ".." left in, and
    // not the resolved path.
    EXPECT_EQ(refuse.seen().text, QStringLiteral("Das Makro schreibt außerhalb seines Ordners:\n") +
                                      QDir::toNativeSeparators(root.file(QStringLiteral("makros")) +
                                                               QStringLiteral("/../x.step")));
    QStringList buttons = refuse.seen().buttons;
    // Sorted, because the order of buttons in a message box depends on the platform and style.
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({QStringLiteral("Abbrechen"), QStringLiteral("Zulassen")}));
  }
  EXPECT_EQ(logLines(dialog).last(), QStringLiteral("✗ Zeile 1: ../x.step: Ziel außerhalb des Makroordners"));
  EXPECT_FALSE(QFileInfo::exists(root.file(QStringLiteral("x.step"))));

  {
    ModalAnswer allow(QStringLiteral("Zulassen"));
    // The earlier refusal does not carry over, so this run asks anew. The consent given for x.step
    // also covers y.tvpart, and z.step stays inside the folder.
    runText(dialog,
            QStringLiteral("exportiere \"../x.step\"\nspeichere \"../y.tvpart\"\nexportiere \"z.step\""));
    EXPECT_TRUE(allow.seen().shown);
  }
  EXPECT_EQ(logLines(dialog).last(), QStringLiteral("✓ Fertig"));
  for (const char* name : {"x.step", "y.tvpart", "makros/z.step"})
    EXPECT_TRUE(QFileInfo::exists(root.file(QString::fromUtf8(name)))) << name;
}

// The run goes on with the opened part: its edits, export and save are its
// own, and the part the run started on, destroyed by the open, is not
// touched again (the address sanitizer build watches that).
TEST(MacroDialog, AFileOpenedMidRunTakesTheRestOfTheRun) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  TempDir dir;
  QSettings().setValue(QStringLiteral("lastDir"), dir.path());
  boxPart(controller);
  // Saved with Breite = 40, so the 52 set after the open can be told apart from the stored value.
  ASSERT_TRUE(controller.saveFile(dir.file(QStringLiteral("teil.tvpart"))));
  // The run below starts on a different, empty part, so opening teil.tvpart really replaces the
  // document.
  controller.newDocument();
  MacroDialog dialog(&window->context(), window.get());

  // Unsaved changes: "Abbrechen" keeps the document and fails the statement.
  {
    ModalAnswer keep(QStringLiteral("Abbrechen"));
    runText(dialog, QStringLiteral("parameter Alt = 1\nöffne \"teil.tvpart\"\nparameter Danach = 2"));
    EXPECT_TRUE(keep.seen().shown);
  }
  EXPECT_EQ(logLines(dialog).last(), QStringLiteral("✗ Zeile 2: teil.tvpart: konnte nicht geöffnet werden"));
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Makro"));
  // Only Alt is there: it was set before the failure, and the line for Danach was not reached.
  EXPECT_EQ(controller.document().parameters.size(), 1u);

  {
    ModalAnswer discard(QStringLiteral("Nicht speichern"));
    // The open sits inside a loop of one pass, so the loop variable n exists while the document is
    // replaced and has to be cleaned up in the new one.
    runText(dialog, QStringLiteral("für n von 1 bis 1 {\n"
                                   "  öffne \"teil.tvpart\"\n"
                                   "  parameter Breite = 52\n"
                                   "}\n"
                                   "exportiere \"neu.step\"\n"
                                   "speichere \"neu.tvpart\""));
    EXPECT_TRUE(discard.seen().shown);
  }
  EXPECT_EQ(logLines(dialog).last(), QStringLiteral("✓ Fertig"));
  // "speichere" wrote neu.tvpart, yet the path is still that of the opened file: saving from a
  // macro writes a copy.
  EXPECT_EQ(controller.path(), dir.file(QStringLiteral("teil.tvpart")));
  const model::Document& opened = controller.document();
  ASSERT_EQ(opened.parameters.size(), 1u);  // the loop variable removed from the opened part
  EXPECT_EQ(opened.parameters[0].expr, QStringLiteral("52"));
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Makro"));
  model::Document saved;
  ASSERT_TRUE(saved.loadDocument(dir.file(QStringLiteral("neu.tvpart"))));
  ASSERT_EQ(saved.parameters.size(), 1u);
  EXPECT_EQ(saved.parameters[0].name, QStringLiteral("Breite"));
  const io::ImportResult read = io::importShapes(dir.file(QStringLiteral("neu.step")));
  ASSERT_TRUE(read.ok);
  // 52 × 20 × 10 = 10400 mm³. The stored width of 40 would give 8000, so this shows that the edit
  // reached the export.
  EXPECT_NEAR(measure(read.bodies[0].shape).volume, 52.0 * 20.0 * 10.0, 1e-3);
}

TEST(MacroDialog, TheRecorderWritesLinesThatReadBack) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  controller.newDocument();
  model::Document& doc = controller.document();
  doc.parameters.push_back({QStringLiteral("Breite"), QStringLiteral("30"), QStringLiteral("mm")});
  doc.parameters.push_back({QStringLiteral("Tiefe"), QStringLiteral("Breite / 2"), QStringLiteral("mm")});
  // An empty name, one with a leading space and one with "=" do not fit the form "parameter NAME =
  // AUSDRUCK". The recorder has to leave them out and count them.
  for (const char* unreadable : {"", " Rand", "a=b"})
    doc.parameters.push_back({QString::fromUtf8(unreadable), QStringLiteral("1"), QStringLiteral("mm")});
  // This box exists before the recording starts and must not appear in the recorded text.
  doc.addFeature(QStringLiteral("box"), {}, -1);
  controller.commit(QStringLiteral("Aufbau"));
  MacroDialog dialog(&window->context(), window.get());
  dialog.editor()->clear();

  dialog.recordButton()->click();
  EXPECT_EQ(dialog.recordButton()->text(), QStringLiteral("■ Aufzeichnung beenden"));
  EXPECT_EQ(logLines(dialog).last(),
            QStringLiteral("Aufzeichnung läuft – Features im Hauptfenster anlegen, dann hier beenden."));
  // In the window: a sketch and a box whose note holds quotes and a "#".
  controller.document().addFeature(QStringLiteral("sketch"), {}, -1);
  // The note is hard to write back: single quotes delimit the json='…' argument, and "#" starts a
  // comment in a macro.
  controller.document().addFeature(
      QStringLiteral("box"),
      {{"length", "Breite"}, {"width", "Tiefe"}, {"height", "5 mm"}, {"note", "Kunde's \"A\" #1"}}, -1);
  controller.commit(QStringLiteral("Quader"));
  const QDateTime before = QDateTime::currentDateTime();
  dialog.recordButton()->click();

  EXPECT_EQ(dialog.recordButton()->text(), QStringLiteral("● Aufzeichnen"));
  const QStringList text = dialog.editor()->toPlainText().split(QLatin1Char('\n'));
  // An empty line, the time stamp, two parameters and one box. The sketch and the earlier box are
  // missing on purpose.
  ASSERT_EQ(text.size(), 5) << dialog.editor()->toPlainText().toStdString();
  EXPECT_TRUE(text[0].isEmpty());
  const QString stamp = text[1].mid(QStringLiteral("# aufgezeichnet ").size());
  EXPECT_TRUE(text[1].startsWith(QStringLiteral("# aufgezeichnet ")));
  // The stamp has no seconds, so one written at 12:00:59 reads back as 12:00:00. Two minutes leave
  // room for that and for a slow run.
  EXPECT_LE(std::abs(QDateTime::fromString(stamp, QStringLiteral("dd.MM.yyyy HH:mm")).secsTo(before)), 120);
  // Both parameters are older than the recording but are written all the same, as the recorded box
  // refers to them.
  EXPECT_EQ(text[2], QStringLiteral("parameter Breite = 30"));
  EXPECT_EQ(text[3], QStringLiteral("parameter Tiefe = Breite / 2"));
  EXPECT_TRUE(text[4].startsWith(QStringLiteral("feature box json='")));
  // The three lines are two parameters and one feature; the empty line and the stamp are not
  // counted. mid(1) skips the message from the start of the recording.
  EXPECT_EQ(logLines(dialog).mid(1),
            QStringList({QStringLiteral("3 Zeilen aufgezeichnet (Skizzen werden nicht übernommen)."),
                         QStringLiteral("3 Parameter ohne lesbaren Namen ausgelassen")}));

  // Read back into an empty part: the same parameters and feature parameters.
  model::Document empty;
  model::MacroHost host;
  QString error;
  // Runs the recorded text without the dialog, on a bare document and a default host, so nothing
  // from the window can fill a gap in it.
  ASSERT_TRUE(model::runMacro(empty, dialog.editor()->toPlainText(), &host, &error, nullptr))
      << error.toStdString();
  ASSERT_EQ(empty.parameters.size(), 2u);
  EXPECT_EQ(empty.parameters[1].expr, QStringLiteral("Breite / 2"));
  ASSERT_EQ(empty.features.size(), 1u);
  // The recorded box was added last, hence back(). The whole parameter object is compared, not
  // single keys.
  EXPECT_EQ(empty.features[0]->params, controller.document().features.back()->params);
  EXPECT_EQ(empty.features[0]->params.value(QStringLiteral("note")).toString(),
            QStringLiteral("Kunde's \"A\" #1"));

  // Features deleted below the start: parameter lines only.
  dialog.editor()->clear();
  dialog.toggleRecording();
  // Recording began with three features and ends with none, so the recorder must not count on the
  // list having grown.
  controller.document().features.clear();
  controller.commit(QStringLiteral("Löschen"));
  dialog.toggleRecording();
  EXPECT_EQ(
      dialog.editor()->toPlainText().split(QLatin1Char('\n')).mid(2),
      QStringList({QStringLiteral("parameter Breite = 30"), QStringLiteral("parameter Tiefe = Breite / 2")}));
}

TEST(MacroDialog, LoadsAndSavesMacroFiles) {
  auto window = shownWindow();
  TempDir dir;
  QSettings().setValue(QStringLiteral("lastDir"), dir.path());
  MacroDialog dialog(&window->context(), window.get());
  QStringList answers;
  QList<app::platform::FileDialogRequest> requests;
  // Each load or save takes one prepared answer, so answers needs an entry before every such call.
  // The requests are kept to check what the dialog proposed.
  app::platform::setFileDialogOverride([&](const app::platform::FileDialogRequest& request) {
    requests.append(request);
    return QStringList{answers.takeFirst()};
  });

  const QString macro = dir.write(QStringLiteral("a.tvmacro"), "meldung \"Grüße\"\n");
  answers = {macro};
  dialog.load();
  EXPECT_EQ(requests.last().caption, QStringLiteral("Makro laden"));
  // No file is loaded yet, so the dialog starts in the last folder.
  EXPECT_EQ(requests.last().dir, dir.path());
  EXPECT_EQ(requests.last().filter, QStringLiteral("Tarvik-Makro (*.tvmacro *.txt)"));
  // The umlauts and the trailing newline must come through unchanged.
  EXPECT_EQ(dialog.editor()->toPlainText(), QStringLiteral("meldung \"Grüße\"\n"));
  EXPECT_EQ(dialog.filePath(), macro);

  // Missing and too large (sparse, beyond the bound of --macro): the editor stays.
  QFile large(dir.file(QStringLiteral("gross.tvmacro")));
  ASSERT_TRUE(large.open(QIODevice::WriteOnly) && large.resize(65LL * 1024 * 1024));
  large.close();
  for (const QString& bad : {dir.file(QStringLiteral("fehlt.tvmacro")), large.fileName()}) {
    answers = {bad};
    dialog.load();
    EXPECT_EQ(logLines(dialog).last(), QStringLiteral("Makro nicht lesbar: ") + bad);
    EXPECT_EQ(dialog.editor()->toPlainText(), QStringLiteral("meldung \"Grüße\"\n"));
    EXPECT_EQ(dialog.filePath(), macro);
  }

  // Save proposes the loaded file; a new dialog proposes makro.tvmacro in the last folder.
  MacroDialog fresh(&window->context(), window.get());
  fresh.editor()->setPlainText(QStringLiteral("parameter Ä = 1"));
  answers = {dir.file(QStringLiteral("makro.tvmacro"))};
  fresh.save();
  EXPECT_EQ(requests.last().caption, QStringLiteral("Makro speichern"));
  // For saving, dir carries the full proposed file path and not just a folder.
  EXPECT_EQ(requests.last().dir, dir.path() + QStringLiteral("/makro.tvmacro"));
  EXPECT_EQ(requests.last().filter, QStringLiteral("Tarvik-Makro (*.tvmacro)"));
  EXPECT_EQ(logLines(fresh).last(), QStringLiteral("Gespeichert: makro.tvmacro"));
  // Compared as bytes: the file is UTF-8 and no newline is added at the end.
  EXPECT_EQ(readAll(dir.file(QStringLiteral("makro.tvmacro"))), QStringLiteral("parameter Ä = 1").toUtf8());
  answers = {macro};
  dialog.save();
  // The two failed loads did not replace the remembered file, so it is still the one proposed.
  EXPECT_EQ(requests.last().dir, macro);

  // A target below a file cannot be written: said in the log, the old file stays.
  answers = {macro + QStringLiteral("/x.tvmacro")};
  fresh.save();
  EXPECT_TRUE(logLines(fresh).last().startsWith(QStringLiteral("Nicht gespeichert: ")))
      << logLines(fresh).last().toStdString();
  EXPECT_EQ(fresh.filePath(), dir.file(QStringLiteral("makro.tvmacro")));
  // The override refers to the local lists, so it must not outlive them.
  app::platform::setFileDialogOverride({});
}

}  // namespace
}  // namespace tvk::test
