// What a user is told, one row per step in the window: a refusal names what
// is missing before asking anything, a prompt names where to pick, a saved
// table gets its suffix, and a study not yet computed shows no old result.
#include "app/panel/CommandPanel.h"
#include "app/platform/FileDialogs.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/shell/WindowContext.h"
#include "app/simulation/SimulationPanelWidget.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "tests/app/DialogWidgets.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/SimulationFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace tvk::test {
namespace {

// Two boxes as components, joined by a concentric mate alone: nothing with a
// value to drive.
void twoBoxesWithoutDrivableMate(model::Document& doc) {
  // Ids 1 and 2 also set the layout: the first box is grounded with m[3] = 30 · 0 = 0, the second
  // is free with m[3] = 30 · 1 = 30. With an edge length of 10 that keeps the two apart.
  for (int id : {1, 2}) {
    model::Component c;
    c.id = id;
    c.name = QStringLiteral("Block:%1").arg(id);
    c.embedded = io::shapeToBlob(BRepPrimAPI_MakeBox(10, 10, 10).Shape());
    c.grounded = id == 1;
    c.m[3] = 30.0 * (id - 1);
    doc.components.push_back(c);
  }
  // The components above got their ids by hand, so the counter is set to the last one used. The
  // increment below then gives the mate id 3, which no component holds.
  doc.nextId = 2;
  model::Mate mate;
  mate.id = ++doc.nextId;
  mate.type = QStringLiteral("concentric");
  doc.mates.push_back(mate);
}

// One row of the table. A step gets all it works with as arguments, so the rows can be set up
// before there is a window.
struct Row {
  const char* label;
  // Does the step in the window and returns what the user is shown.
  std::function<QString(app::MainWindow&, TempDir&, int& fileDialogs)> step;
  // Compared as a whole text. An empty string means that the user must be shown nothing, as in the
  // last row.
  QString expected;
};

// Runs a command and returns its toast, or an empty string if none is visible. The toast is hidden
// first because its label can still hold the text of an earlier command. The text is read as soon
// as the action returns, so this suits commands that report before they return.
QString trigger(app::MainWindow& window, const char* command) {
  window.context().toast()->hide();
  window.context().commands().action(QString::fromLatin1(command))->trigger();
  return window.context().toast()->isVisible() ? toastText(window) : QString();
}

// The rows run in order in one shared window. The first one uses the window as it starts, and the
// others begin with a new document so that no bodies or mates of an earlier row reach them.
TEST(WindowMessages, EachStepSaysWhatTheUserNeedsToKnow) {
  const Row rows[] = {
      {"import of a Solid Edge assembly points to opening it",
       [](app::MainWindow& window, TempDir& dir, int&) {
         // The content is plain text under the assembly's suffix, so the expected message cannot
         // rest on a file that was read successfully.
         const QString path = dir.write(QStringLiteral("Getriebe.asm"), QByteArray("kein Verbunddokument"));
         app::platform::setFileDialogOverride(
             [path](const app::platform::FileDialogRequest&) { return QStringList{path}; });
         // Answers the box the reader's refusal would bring.
         ModalAnswer answer(QStringLiteral("OK"));
         return trigger(window, "import");
       },
       QStringLiteral("Solid-Edge-Baugruppen werden mit „Öffnen“ als Baugruppe geöffnet oder auf der Seite "
                      "„Baugruppe“ mit „Einfügen“ als Komponente eingefügt")},
      {"motion without an angle or distance mate",
       [](app::MainWindow& window, TempDir&, int&) {
         window.context().document()->newDocument();
         twoBoxesWithoutDrivableMate(window.context().document()->document());
         window.context().document()->commit(QStringLiteral("Aufbau"));
         const QString shown = trigger(window, "motion");
         // The text is already taken. A dialog left open here would stay in the shared window and
         // stand in front of the rows that follow.
         for (QDialog* dialog : window.findChildren<QDialog*>()) dialog->close();
         return shown;
       },
       QStringLiteral("Bewegung braucht eine Winkel- oder Abstandsbeziehung (Winkel, Planar oder Bündig)")},
      {"flat pattern DXF of a part without one asks for no file",
       [](app::MainWindow& window, TempDir& dir, int& fileDialogs) {
         window.context().document()->newDocument();
         addBox(window, 0, 0, 20);
         const QString path = dir.file(QStringLiteral("abwicklung.dxf"));
         app::platform::setFileDialogOverride([path, &fileDialogs](const app::platform::FileDialogRequest&) {
           ++fileDialogs;
           return QStringList{path};
         });
         return trigger(window, "flat_dxf") + QStringLiteral(" / Dateidialoge: %1").arg(fileDialogs);
       },
       QStringLiteral("Keine Abwicklung vorhanden – zuerst „Abwicklung“ ausführen / Dateidialoge: 0")},
      {"parts list saved under a name without suffix",
       [](app::MainWindow& window, TempDir& dir, int&) {
         window.context().document()->newDocument();
         twoBoxesWithoutDrivableMate(window.context().document()->document());
         window.context().document()->commit(QStringLiteral("Aufbau"));
         // The name goes back from the file dialog exactly as typed, so the suffix found at the
         // end must have been added after the dialog answered.
         const QString typed = dir.file(QStringLiteral("stueckliste"));
         app::platform::setFileDialogOverride(
             [typed](const app::platform::FileDialogRequest&) { return QStringList{typed}; });
         // The answer has to be in place before the command opens the dialog. It saves first and
         // then accepts, which lets the command come to its end.
         answerNextDialog([](QDialog* dialog) {
           buttonNamed(dialog, QStringLiteral("CSV speichern …"))->click();
           dialog->accept();
         });
         window.context().commands().action(QStringLiteral("asm_bom"))->trigger();
         // The row's folder starts out empty, so its listing is the result. A file without the
         // suffix, or a second file beside the right one, would change the joined text and fail
         // the row.
         return QDir(dir.path()).entryList(QDir::Files).join(u',');
       },
       QStringLiteral("stueckliste.csv")},
      {"pattern asks for features where they are picked",
       [](app::MainWindow& window, TempDir&, int&) {
         window.context().document()->newDocument();
         addBox(window, 0, 0, 20);
         window.context().commands().action(QStringLiteral("f_pattern_rect"))->trigger();
         app::CommandPanel* panel = window.context().commandPanel();
         // A missing panel gives an empty hint, which fails the comparison instead of crashing the
         // rows that follow.
         const QString hint = panel ? panel->hintLabel->text() : QString();
         // The hint is read before this, and cancelling leaves no open panel to the next row.
         if (panel) panel->cancel();
         return hint;
       },
       QStringLiteral("Auswahl: Features – in der Zeitachse anklicken (ein zweiter Klick nimmt ein Feature "
                      "wieder heraus)")},
      {"feature panel's range message names the field",
       [](app::MainWindow& window, TempDir&, int&) {
         window.context().document()->newDocument();
         window.context().commands().action(QStringLiteral("f_box"))->trigger();
         app::CommandPanel* panel = window.context().commandPanel();
         if (!panel) return QString();
         QLineEdit* length = nullptr;
         for (auto& [key, row] : panel->valueRows)
           if (key == QLatin1String("length")) length = row.edit;
         QString message;
         if (length) {
           // Selecting the preset value makes the typed text replace it; otherwise the keys would
           // be added to what the field already holds.
           length->selectAll();
           // 1e9 is 1,000,000,000 mm, a thousand times the limit of 1,000,000 mm named in the
           // expected message.
           QTest::keyClicks(length, QStringLiteral("1e9"));
           panel->preview();
           for (auto& [key, row] : panel->valueRows)
             if (key == QLatin1String("length")) message = row.message->text();
         }
         panel->cancel();
         return message;
       },
       QStringLiteral("Länge: Länge außerhalb des Modellbereichs (höchstens 1.000.000 mm)")},
      {"a new study after a finished run shows no result",
       [](app::MainWindow& window, TempDir&, int&) {
         window.context().document()->newDocument();
         const int body = addBox(window, 0, 0, 40);
         FakeRuns runs;
         app::SimulationPanelWidget* panel = simulationPanel(window, &runs);
         // This row expects an empty text, so each step that fails on the way returns words of its
         // own. An empty string would let a row pass that never got as far as a result.
         if (!panel) return QStringLiteral("kein Simulationsfenster");
         // The condition accepts every face, so this is simply the first one found. The load needs
         // some face of the body, and which one does not matter here.
         const TopoDS_Face face =
             facesWhere(bodyShape(window, body), [](const BRepAdaptor_Surface&) { return true; }).front();
         panel->addLoadJson(
             QJsonObject{{"kind", 0}, {"faces", QJsonArray{model::Document::faceRef(body, face)}}});
         panel->runStudy();
         // The finished status has to be seen first: only then does an empty label after the new
         // study show that an old result was taken away.
         if (!runEnds(*panel) || !panel->statusLabel->text().startsWith(QStringLiteral("Fertig")))
           return QStringLiteral("kein Lauf");
         panel->newStudy(sim::Study::Thermal);
         const QString shown = panel->statusLabel->text();
         panel->closePanel();
         return shown;
       },
       QString()},
  };
  auto window = shownWindow();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    TempDir dir;
    int fileDialogs = 0;
    const QString shown = row.step(*window, dir, fileDialogs);
    // The override may hold a reference to this round's dialog counter, which ends with the round.
    // It is therefore removed before the next row starts.
    app::platform::setFileDialogOverride({});
    // A failed expectation does not stop the loop, so the remaining rows still run. The conversion
    // gives the report UTF-8 text.
    EXPECT_EQ(shown.toStdString(), row.expected.toStdString());
  }
}

}  // namespace
}  // namespace tvk::test
