// One way in for a change and one way out to the view: each user action of a
// short session costs at most one recompute and one refresh of the scene,
// records at most one undo step under its label, and a listener on the
// document controller hears it as text.
#include "app/panel/CommandPanel.h"
#include "app/shell/DocumentController.h"
#include "app/shell/Examples.h"
#include "app/shell/WindowTools.h"
#include "app/view/Scene.h"
#include "io/ShapeBlob.h"
#include "model/Document.h"
#include "model/Origin.h"
#include "model/Recompute.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/WindowToolsFixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tvk::test {
namespace {

using app::MainWindow;

// Lets what an action set off run out (the panel's preview waits for the
// typing to pause): no recompute and no refresh for 500 ms.
void settle(MainWindow& window) {
  // Both spies start at zero here, so signals sent before this call don't count. What matters
  // below is the sum of document changes and scene refreshes.
  QSignalSpy changes(window.context().document(), &app::DocumentController::changed);
  QSignalSpy refreshes(window.context().scene(), &app::Scene::rebuilt);
  int seen = -1;
  // Starting from -1 forces at least one wait. Three signals during the first wait give 0, then 3,
  // then 3 again, and the loop ends after the second wait. The cap of 40 passes, about 20 seconds,
  // ends the wait even if signals keep coming.
  for (int i = 0; i < 40 && seen != int(changes.count() + refreshes.count()); ++i) {
    seen = int(changes.count() + refreshes.count());
    QTest::qWait(500);
  }
}

// QList::value(0) gives a null pointer when the form holds no such field, so callers must check
// the result before they type into it.
QLineEdit* firstValueEdit(MainWindow& window) {
  return window.context()
      .commandPanel()
      ->form->findChildren<QLineEdit*>(QStringLiteral("ValueEdit"))
      .value(0);
}

TEST(EditEntry, EachUserActionRecomputesAndRefreshesAtMostOnce) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  QStringList heard;
  // The lambda holds heard by reference, so the list has to outlive the registration. The returned
  // number is what removeListener needs at the end of the test.
  const int listener = controller.addListener([&heard](const app::Edit& edit) { heard << edit.text(); });
  addBox(*window, 0, 0, 20);
  model::Component part;
  part.id = 1;
  part.name = QStringLiteral("Lager:1");
  part.embedded = io::shapeToBlob(BRepPrimAPI_MakeBox(gp_Pnt(100, 0, 0), 10, 10, 10).Shape());
  // The component goes straight into the document, and the commit after it records the step. Its
  // id, 1, is what the two toggleComponentFixed cases refer to.
  controller.document().components.push_back(part);
  controller.commit(QStringLiteral("Komponente einfügen"));
  settle(*window);

  // The directory is deleted with this object, so it has to live through the loop: the case that
  // saves and reopens the file runs there.
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("teil.tvk"));

  struct Case {
    const char* name;
    std::function<void(MainWindow&)> act;
    // The undo label after the action; empty: no undo step was recorded.
    QString label;
    // What the listener heard; empty: nothing.
    QString text;
    // Compared exactly, not as an upper limit: 0 demands that the action leaves the model alone.
    int recomputes;
  };
  // Id and name are copied as plain values. The cases keep them while a later one opens a file
  // into the same controller, so none holds a pointer into the document.
  const int box = controller.document().features.front()->id;
  const QString boxName = controller.document().features.front()->name;
  // The cases share one window and depend on their order. Typing needs the opened panel, OK needs
  // the typed value, the second rollback lifts the first, closing needs the open render dialog,
  // and the undo takes back the deletion. A case moved or left out changes what the following ones
  // start from.
  const Case cases[] = {
      {"panel opened", [box](MainWindow& w) { w.editFeature(box); }, {}, {}, 1},
      {"panel value typed",
       [](MainWindow& w) {
         QLineEdit* value = firstValueEdit(w);
         // A failed ASSERT leaves just this lambda. The loop goes on and checks its expectations
         // for the case as usual.
         ASSERT_NE(value, nullptr);
         value->selectAll();
         // Five keystrokes in a row, yet the case allows one recompute: the preview must wait for
         // the pause instead of following each key.
         QTest::keyClicks(value, QStringLiteral("35 mm"));
       },
       {},
       {},
       1},
      {"panel OK", [](MainWindow& w) { w.context().commandPanel()->okButton->click(); },
       boxName + " bearbeiten", boxName + " bearbeiten (Merkmale)", 1},
      {"rollback dragged", [](MainWindow& w) { w.rollbackTo(0); }, "Zeitachse verschieben",
       "Zeitachse verschieben (Zeitachse)", 1},
      {"rollback back", [](MainWindow& w) { w.rollbackTo(-1); }, "Zeitachse verschieben",
       "Zeitachse verschieben (Zeitachse)", 1},
      {"appearance changed",
       [](MainWindow& w) {
         // The answer is arranged before the dialog is opened further down, because the handler
         // has to be in place when the dialog appears.
         answerNextDialog([](QDialog* dialog) {
           auto* materials = dialog->findChild<QComboBox*>(QStringLiteral("materialList"));
           // Stepping on by one with wrap-around picks another row than the current one as long as
           // the list has two or more: row 4 of 5 goes to (4 + 1) % 5 = 0.
           materials->setCurrentIndex((materials->currentIndex() + 1) % materials->count());
           for (QPushButton* button : dialog->findChildren<QPushButton*>())
             if (button->text() == QStringLiteral("Übernehmen")) button->click();
         });
         w.showAppearanceDialog(w.context().document()->document().finalState.bodies.begin()->first);
       },
       "Material ändern", "Material ändern (Aussehen)", 1},
      {"named view saved",
       [](MainWindow& w) {
         // The object stays in scope across the call that opens the dialog, so its answer is ready
         // in time.
         ModalAnswer answer(QStringLiteral("OK"));
         w.saveNamedView();
       },
       "Ansicht speichern", "Ansicht speichern (Ansichten)", 1},
      {"render dialog opened", [](MainWindow& w) { w.showRenderDialog(); }, "Ansicht speichern", {}, 0},
      {"render dialog closed",
       [](MainWindow& w) {
         // The case before left the dialog open as a child of the window, so it is found again by
         // its title.
         for (QDialog* dialog : w.findChildren<QDialog*>())
           if (dialog->windowTitle() == QStringLiteral("Rendern")) dialog->close();
       },
       "Ansicht speichern",
       {},
       0},
      {"component fixed", [](MainWindow& w) { w.toggleComponentFixed(1); }, "Komponente fixieren",
       "Komponente fixieren (Baugruppe)", 1},
      {"component released", [](MainWindow& w) { w.toggleComponentFixed(1); }, "Fixierung lösen",
       "Fixierung lösen (Baugruppe)", 1},
      {"parameter added in the dialog",
       [](MainWindow& w) {
         answerNextDialog([](QDialog* dialog) {
           // The outer loop runs over the texts, so the row is added before the button that
           // applies the changes is pressed, whatever order the buttons are found in.
           for (const QString& text : {QStringLiteral("Parameter hinzufügen"), QStringLiteral("Übernehmen")})
             for (QPushButton* button : dialog->findChildren<QPushButton*>())
               if (button->text() == text) button->click();
         });
         w.showParametersDialog();
         EXPECT_EQ(w.context().document()->document().parameters.size(), 1u);
       },
       "Parameter ändern", "Parameter ändern (Parameter)", 1},
      {"parameters dialog cancelled",
       [](MainWindow& w) {
         answerNextDialog([](QDialog* dialog) { dialog->reject(); });
         w.showParametersDialog();
       },
       "Parameter ändern",
       {},
       0},
      {"file opened",
       [file](MainWindow& w) {
         // Saving and opening count as one action here: the listener may hear just the opening, so
         // saving must announce nothing.
         ASSERT_TRUE(w.context().document()->saveFile(file));
         ASSERT_TRUE(w.context().document()->openFile(file));
       },
       {},
       "Öffnen (alles)",
       1},
      {"feature deleted", [box](MainWindow& w) { w.deleteFeature(box); }, boxName + " löschen",
       boxName + " löschen (Merkmale)", 1},
      {"undone",
       [](MainWindow& w) { w.context().document()->undo(); },
       {},
       "Rückgängig: " + boxName + " löschen (alles)",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Work still pending from the case before must end first, or it would be charged to this one.
    settle(*window);
    heard.clear();
    const QString labelBefore = controller.undoLabel();
    QSignalSpy refreshes(window->context().scene(), &app::Scene::rebuilt);
    const std::uint64_t before = model::recomputations();
    c.act(*window);
    settle(*window);
    // The counter keeps running across cases, so the difference is what this action cost.
    EXPECT_EQ(model::recomputations() - before, std::uint64_t(c.recomputes));
    EXPECT_LE(refreshes.count(), 1);
    // With label and text both empty, as for the opened panel, the label must be what it was
    // before. With text alone, as for the opened file and the undo, the label must really be
    // empty, because nothing is left to undo.
    EXPECT_EQ(controller.undoLabel(), c.label.isEmpty() && c.text.isEmpty() ? labelBefore : c.label);
    EXPECT_EQ(heard, c.text.isEmpty() ? QStringList() : QStringList{c.text});
  }
  controller.removeListener(listener);
  heard.clear();
  // The undo in the last case left a step to redo. Without one, the redo below might do nothing
  // and the silence would prove nothing.
  ASSERT_TRUE(controller.canRedo());
  controller.redo();
  EXPECT_EQ(heard, QStringList()) << "a removed listener hears nothing";
}

// Opening a sketch sets the rollback, the edited sketch, the origin and the
// selection filter: one recompute and one refresh for all of it.
TEST(EditEntry, OpeningAndClosingASketchRecomputeAndRefreshOnceEach) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  addBox(*window, 0, 0, 20);
  model::Feature* sketch = controller.document().addSketch(model::datumRef(model::OriginXY), -1);
  controller.commit(QStringLiteral("Skizze erstellen"));
  const int id = sketch->id;
  // Lets the box and the new sketch run out before the listener and the spies are set up, so the
  // counts below belong to opening and closing.
  settle(*window);
  QStringList heard;
  controller.addListener([&heard](const app::Edit& edit) { heard << edit.text(); });

  for (const bool open : {true, false}) {
    SCOPED_TRACE(open ? "opened" : "closed");
    // A new spy for each pass starts at zero, so closing is counted apart from opening.
    QSignalSpy refreshes(window->context().scene(), &app::Scene::rebuilt);
    const std::uint64_t before = model::recomputations();
    if (open)
      window->editSketch(id);
    else
      window->finishSketch(true);
    settle(*window);
    EXPECT_EQ(model::recomputations() - before, 1u);
    EXPECT_EQ(refreshes.count(), 1);
    // 0 stands for no sketch being edited.
    EXPECT_EQ(window->context().scene()->editedSketch, open ? id : 0);
  }
  // Closed unchanged, the sketch records nothing.
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Skizze erstellen"));
  EXPECT_TRUE(heard.isEmpty()) << heard.join(QStringLiteral(" | ")).toStdString();
}

// An example is built feature by feature, each step on the last one's
// result; the view is refreshed once, and the listener hears the new
// document and the one undo step.
TEST(EditEntry, AnExampleRefreshesTheSceneOnce) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  // The refreshes of the starting window have to be over, or they would add to the single one
  // expected below.
  settle(*window);
  QStringList heard;
  controller.addListener([&heard](const app::Edit& edit) { heard << edit.text(); });
  QSignalSpy refreshes(window->context().scene(), &app::Scene::rebuilt);
  app::buildExample(window->context(), QStringLiteral("housing"));
  settle(*window);
  EXPECT_EQ(refreshes.count(), 1);
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Beispiel"));
  // The order counts too: first the new document, then the finished example. A text from a step in
  // between would make the list longer and fail the comparison.
  EXPECT_EQ(heard, (QStringList{QStringLiteral("Neu (alles)"), QStringLiteral("Beispiel (Dokument)")}));
}

}  // namespace
}  // namespace tvk::test
