// The dialog "Maß bearbeiten", the context menu of a dimension and the
// dialog "Bemaßungsstil", driven as a user would through the open dialog or
// menu.
#include "app/drawings/DimensionDialogs.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/DocumentController.h"
#include "app/theme/Theme.h"
#include "drawing/Iso286.h"
#include "tests/app/DialogWidgets.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tvk::test {
namespace {

using app::DrawingWindow;
using drawing::Dim;

// One front view whose projection is empty: dimensions keep their values,
// nothing is computed.
struct Dialogs : ::testing::Test, OneViewWindow {
  // The view gets its own history entry here, so entry counts taken later in a test measure only
  // what happens to the dimensions.
  void SetUp() override {
    oneView(150, 150);
    w->recordChange(QStringLiteral("Ansicht"));
  }
  // Appends a dimension straight to the sheet, without recording a history entry. The edit
  // callback works on the local copy before it is stored. Treat the returned reference as good
  // only until the next add; the tests keep the id instead when they need the dimension for
  // longer.
  Dim& add(int kind, drawing::P2 b, std::function<void(Dim&)> edit = {}) {
    Dim d;
    // Takes the sheet's next free id and moves the counter on, so dimensions added one after the
    // other never share an id.
    d.id = sheet().next++;
    d.view = 1;
    d.kind = kind;
    d.b = b;
    if (edit) edit(d);
    sheet().dims.push_back(d);
    return sheet().dims.back();
  }
  // Opens the dialog on the dimension, runs the action on it and presses the button.
  void edit(int id, const std::function<void(QDialog*)>& action,
            const QString& button = QStringLiteral("Übernehmen")) {
    // The answer has to be armed before editDimension, because that call does not return until the
    // dialog is closed. The button is pressed after the action, so assertions in the action still
    // see the open dialog.
    answerNextDialog([&](QDialog* dialog) {
      action(dialog);
      if (QPushButton* b = buttonNamed(dialog, button)) b->click();
    });
    w->editDimension(id);
  }
};

// Gives the first form layout found below the dialog, or null when it has none. The row lookups of
// this test go through it.
QFormLayout* form(QDialog* dialog) {
  return dialog->findChild<QFormLayout*>();
}

// The field of the row with that label.
template <class Widget>
Widget* field(QDialog* dialog, const QString& label) {
  QFormLayout* f = form(dialog);
  // Rows without a label widget, such as those holding only a check box, are passed over: itemAt
  // returns null for their label slot. A matching row whose field is of another widget type also
  // gives null, through the cast.
  for (int row = 0; row < f->rowCount(); ++row)
    if (auto* l = qobject_cast<QLabel*>(f->itemAt(row, QFormLayout::LabelRole)
                                            ? f->itemAt(row, QFormLayout::LabelRole)->widget()
                                            : nullptr))
      if (l->text() == label) return qobject_cast<Widget*>(f->itemAt(row, QFormLayout::FieldRole)->widget());
  return nullptr;
}

// Finds a widget by its own text rather than by a form label, which is how check boxes are
// reached. Works for any widget class with a text() method and returns null when nothing matches
// exactly.
template <class Widget>
Widget* named(QDialog* dialog, const QString& text) {
  for (Widget* widget : dialog->findChildren<Widget*>())
    if (widget->text() == text) return widget;
  return nullptr;
}

// Lists the entries in order, including headings that are not real choices, so a comparison also
// checks the grouping.
QStringList items(QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
  return out;
}

// Returns the label's raw HTML, not the text as displayed, so comparisons have to include the span
// tags and escaped characters.
QString previewOf(QDialog* dialog) {
  return dialog->findChild<QLabel*>(QStringLiteral("Title"))->text();
}

TEST_F(Dialogs, EditDialogLayout) {
  const int id = add(drawing::DimHorizontal, {25, 0}).id;
  // Guards against a dialog that never opens: the checks in the callback would then simply not
  // run, and the test would pass without them.
  bool seen = false;
  edit(
      id,
      [&](QDialog* dialog) {
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Maß bearbeiten"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("PanelHeading"))->text(),
                  QStringLiteral("Maß bearbeiten"));
        const app::Theme& theme = app::Theme::instance();
        // Images are compared by content, so a wrong size or colour of the icon fails as well as a
        // wrong symbol.
        EXPECT_EQ(headerIcon(dialog),
                  theme.iconPixmap(QStringLiteral("dimension"), 22, theme.accent).toImage());
        EXPECT_EQ(dialog->width(), 460);
        QFormLayout* f = form(dialog);
        EXPECT_EQ(f->verticalSpacing(), 9);
        QStringList labels;
        // A row without a label is noted as "-", so the position of the unlabelled rows is checked
        // along with the labelled ones.
        for (int row = 0; row < f->rowCount(); ++row) {
          QLayoutItem* label = f->itemAt(row, QFormLayout::LabelRole);
          labels << (label && qobject_cast<QLabel*>(label->widget())
                         ? qobject_cast<QLabel*>(label->widget())->text()
                         : QStringLiteral("-"));
        }
        EXPECT_EQ(labels, (QStringList{"-", "-", "Maßzahl", "Vorsatz", "Nachsatz", "Toleranz", "Oberes Abmaß",
                                       "Unteres Abmaß", "Passung", "-", "Nachkommastellen", "-", "-"}))
            << "no row \"Art\" for a linear dimension";
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text(),
                  QStringLiteral("Gemessen: 25 mm"));
        EXPECT_EQ(field<QLineEdit>(dialog, "Maßzahl")->placeholderText(),
                  QStringLiteral("leer = gemessener Wert"));
        EXPECT_EQ(items(field<QComboBox>(dialog, "Vorsatz")),
                  (QStringList{"Vorgabe", "ohne", "⌀", "R", "SR", "S⌀", "□", "M"}));
        EXPECT_EQ(field<QLineEdit>(dialog, "Nachsatz")->placeholderText(),
                  QStringLiteral("z. B. „tief“, „×45°“"));
        EXPECT_EQ(items(field<QComboBox>(dialog, "Toleranz")),
                  (QStringList{"Keine", "Symmetrisch ±", "Abmaße (oben/unten)", "ISO-Passung (ISO 286)",
                               "Grenzmaße"}));
        QSpinBox* decimals = field<QSpinBox>(dialog, "Nachkommastellen");
        // -1 stands for "no own value". A spin box shows its special text only at its minimum, so
        // the text "wie Zeichnung" below also proves that a new dimension starts at -1.
        EXPECT_EQ(decimals->minimum(), -1);
        EXPECT_EQ(decimals->maximum(), 4);
        EXPECT_EQ(decimals->text(), QStringLiteral("wie Zeichnung"));
        for (const char* box : {"Abmaße zur Passung anzeigen", "Hilfsmaß (in Klammern)", "Prüfmaß (gerahmt)"})
          EXPECT_TRUE(named<QCheckBox>(dialog, QString::fromUtf8(box))) << box;
        QPushButton* apply = buttonNamed(dialog, "Übernehmen");
        // A failed ASSERT leaves only this lambda. edit() then still presses "Abbrechen", so the
        // dialog does not stay open.
        ASSERT_TRUE(apply && buttonNamed(dialog, "Abbrechen"));
        EXPECT_TRUE(apply->isDefault());
        EXPECT_EQ(previewOf(dialog), QStringLiteral("<span style='font-size:20px'>25</span>"));
      },
      QStringLiteral("Abbrechen"));
  EXPECT_TRUE(seen);

  // An angle's measure in degrees.
  Dim& angle = add(drawing::DimAngle, {10, 0});
  angle.c = {0, 0};
  // Seen from the origin, (10, 0) and (10, 5.77) enclose atan(5.77 / 10) = 30 degrees, the value
  // expected in the hint.
  angle.d = {10, 10 * std::tan(30 * M_PI / 180)};
  angle.at = {5, 1};
  edit(
      angle.id,
      [](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text(),
                  QStringLiteral("Gemessen: 30°"));
      },
      QStringLiteral("Abbrechen"));
}

// Switches the tolerance mode in one open dialog and checks which rows show. The modes are ordered
// so that rows must come back as well as vanish: the upper deviation is visible in mode 1, hidden
// in 0 and visible again in 2.
TEST_F(Dialogs, RowsByToleranceMode) {
  const int id = add(drawing::DimHorizontal, {25, 0}).id;
  edit(
      id,
      [](QDialog* dialog) {
        auto* tol = field<QComboBox>(dialog, "Toleranz");
        auto* upper = field<QDoubleSpinBox>(dialog, "Oberes Abmaß");
        auto* lower = field<QDoubleSpinBox>(dialog, "Unteres Abmaß");
        auto* fit = field<QComboBox>(dialog, "Passung");
        QCheckBox* fitDev = named<QCheckBox>(dialog, "Abmaße zur Passung anzeigen");
        ASSERT_TRUE(upper && lower && fit && fitDev);
        // The label is fetched once through its field because its text changes with the mode. A
        // search for "Oberes Abmaß" would find nothing while it reads "Toleranz ±".
        auto* upperLabel = qobject_cast<QLabel*>(form(dialog)->labelForField(upper));
        struct Case {
          int mode;
          bool upper, lower, fit;
          const char* upperLabel;
        };
        for (const Case c : {Case{1, true, false, false, "Toleranz ±"}, Case{0, false, false, false, nullptr},
                             Case{2, true, true, false, "Oberes Abmaß"}, Case{3, false, false, true, nullptr},
                             Case{4, true, true, false, "Oberes Abmaß"}}) {
          // Selects by the mode stored with the entry, not by its position in the list.
          tol->setCurrentIndex(tol->findData(c.mode));
          // isVisible() is true only while the dialog itself is on screen, so these checks have to
          // run inside the callback.
          EXPECT_EQ(upper->isVisible(), c.upper) << c.mode;
          EXPECT_EQ(upperLabel->isVisible(), c.upper) << c.mode;
          EXPECT_EQ(lower->isVisible(), c.lower) << c.mode;
          EXPECT_EQ(fit->isVisible(), c.fit) << c.mode;
          EXPECT_EQ(fitDev->isVisible(), c.fit) << c.mode;
          // A null label marks the modes that hide the row, where its text does not matter.
          if (c.upperLabel) {
            EXPECT_EQ(upperLabel->text(), QString::fromUtf8(c.upperLabel));
          }
        }
        // The expected list is one heading, 15 hole classes, a second heading and 12 shaft
        // classes, 29 entries in all.
        QStringList classes{"— Bohrungen —"};
        classes << drawing::holeFitClasses() << "— Wellen —" << drawing::shaftFitClasses();
        EXPECT_EQ(drawing::holeFitClasses().size(), 15);
        EXPECT_EQ(drawing::shaftFitClasses().size(), 12);
        EXPECT_EQ(items(fit), classes);
        for (QDoubleSpinBox* box : {upper, lower}) {
          EXPECT_EQ(box->decimals(), 3);
          EXPECT_EQ(box->minimum(), -100);
          EXPECT_EQ(box->maximum(), 100);
          EXPECT_EQ(box->singleStep(), 0.01);
          EXPECT_EQ(box->suffix(), QStringLiteral(" mm"));
        }
      },
      QStringLiteral("Abbrechen"));
}

// Each case prepares a dimension, changes something in the dialog, applies it and checks the
// stored values. Every apply has to leave exactly one history entry. The end of the test covers
// the two ways out that must leave none.
TEST_F(Dialogs, ValuesWrittenOnApply) {
  struct Case {
    const char* what;
    std::function<void(Dim&)> setUp;
    std::function<void(QDialog*)> action;
    std::function<void(const Dim&)> check;
  };
  // Builds the dialog action for one prefix: either typed freely into the editable box or picked
  // from its list. The inner lambda captures by value because it runs long after this call has
  // returned.
  const auto prefix = [](const char* text, bool typed) {
    return [text, typed](QDialog* dialog) {
      auto* box = field<QComboBox>(dialog, "Vorsatz");
      if (typed) {
        box->setEditText(QString::fromUtf8(text));
      } else {
        box->setCurrentIndex(box->findText(QString::fromUtf8(text)));
      }
    };
  };
  // The first two cases keep two similar choices apart: "Vorgabe" is stored as an empty prefix,
  // "ohne" as "-". Mixing them up would turn a deliberate "no prefix" into the default one.
  const Case cases[] = {
      {"Vorgabe", [](Dim& d) { d.prefix = "M"; }, prefix("Vorgabe", false),
       [](const Dim& d) { EXPECT_EQ(d.prefix, QString()); }},
      {"ohne", {}, prefix("ohne", false), [](const Dim& d) { EXPECT_EQ(d.prefix, QStringLiteral("-")); }},
      {"typed", {}, prefix("2×⌀", true), [](const Dim& d) { EXPECT_EQ(d.prefix, QStringLiteral("2×⌀")); }},
      {"blanks", [](Dim& d) { d.text = "30"; },
       [](QDialog* dialog) { field<QLineEdit>(dialog, "Maßzahl")->setText("   "); },
       [](const Dim& d) { EXPECT_EQ(d.text, QString()); }},
      {"heading",
       [](Dim& d) {
         // Entry 0 of the class list is the heading "— Bohrungen —" and not a class. Choosing it
         // must leave g6 as it was.
         d.fit = "g6";
         d.tol = drawing::TolFit;
       },
       [](QDialog* dialog) { field<QComboBox>(dialog, "Passung")->setCurrentIndex(0); },
       [](const Dim& d) { EXPECT_EQ(d.fit, QStringLiteral("g6")); }},
      {"no class",
       {},
       [](QDialog* dialog) {
         // A dimension without a class is offered H7, and applying stores it although the case
         // sets no tolerance mode.
         EXPECT_EQ(field<QComboBox>(dialog, "Passung")->currentText(), QStringLiteral("H7"));
       },
       [](const Dim& d) { EXPECT_EQ(d.fit, QStringLiteral("H7")); }},
      {"class not offered",
       [](Dim& d) {
         // K8 is not in the list. It must still be shown and survive an apply that changes only
         // the suffix, instead of being replaced by a listed class.
         d.fit = "K8";
         d.tol = drawing::TolFit;
       },
       [](QDialog* dialog) {
         EXPECT_EQ(field<QComboBox>(dialog, "Passung")->currentText(), QStringLiteral("K8"));
         field<QLineEdit>(dialog, "Nachsatz")->setText("tief");
       },
       [](const Dim& d) {
         EXPECT_EQ(d.fit, QStringLiteral("K8"));
         EXPECT_EQ(d.suffix, QStringLiteral("tief"));
       }},
      {"every field",
       [](Dim& d) {
         d.kind = drawing::DimDiameter;
         d.b = {12.5, 0};
       },
       [](QDialog* dialog) {
         // The "Art" row exists for circle dimensions only among those tested here. Entry 1 turns
         // the diameter into a radius, so the point at 12.5 reads R12,5, and the preview has to
         // follow before anything is applied.
         field<QComboBox>(dialog, "Art")->setCurrentIndex(1);
         EXPECT_TRUE(previewOf(dialog).contains(QStringLiteral(">R12,5"))) << previewOf(dialog).toStdString();
         // Blanks around the typed text are dropped, so " 13 " is stored as "13". By the same rule
         // the "blanks" case ends with an empty text, which means the measured value again.
         field<QLineEdit>(dialog, "Maßzahl")->setText(" 13 ");
         field<QLineEdit>(dialog, "Nachsatz")->setText("×2");
         auto* tol = field<QComboBox>(dialog, "Toleranz");
         tol->setCurrentIndex(tol->findData(2));
         field<QDoubleSpinBox>(dialog, "Oberes Abmaß")->setValue(0.2);
         field<QDoubleSpinBox>(dialog, "Unteres Abmaß")->setValue(-0.1);
         field<QSpinBox>(dialog, "Nachkommastellen")->setValue(2);
         named<QCheckBox>(dialog, "Abmaße zur Passung anzeigen")->setChecked(false);
         named<QCheckBox>(dialog, "Hilfsmaß (in Klammern)")->setChecked(true);
         named<QCheckBox>(dialog, "Prüfmaß (gerahmt)")->setChecked(true);
       },
       [](const Dim& d) {
         EXPECT_EQ(d.kind, drawing::DimRadius);
         EXPECT_EQ(d.text, QStringLiteral("13"));
         EXPECT_EQ(d.suffix, QStringLiteral("×2"));
         EXPECT_EQ(d.tol, drawing::TolDeviations);
         EXPECT_DOUBLE_EQ(d.upper, 0.2);
         EXPECT_DOUBLE_EQ(d.lower, -0.1);
         EXPECT_EQ(d.decimals, 2);
         EXPECT_FALSE(d.fitDev);
         EXPECT_TRUE(d.reference);
         EXPECT_TRUE(d.inspection);
         EXPECT_EQ(d.b.x, 12.5);
       }},
  };
  for (const Case& c : cases) {
    const int id = add(drawing::DimHorizontal, {25, 0}, c.setUp).id;
    // Counted after add(), which records nothing, so the one extra entry expected below can only
    // come from the dialog.
    const int entries = controller.entryCount();
    edit(id, c.action);
    // Looked up again by id, so the check does not depend on the list elements staying in place
    // while the dialog was open.
    const auto it =
        std::find_if(sheet().dims.begin(), sheet().dims.end(), [id](const Dim& d) { return d.id == id; });
    ASSERT_NE(it, sheet().dims.end());
    SCOPED_TRACE(c.what);
    c.check(*it);
    EXPECT_EQ(controller.entryCount(), entries + 1);
    EXPECT_EQ(controller.undoLabel(), QStringLiteral("Maß bearbeiten"));
  }

  // "Abbrechen" after changes, or closing: nothing changes, nothing is recorded.
  const Dim before = add(drawing::DimHorizontal, {25, 0});
  const int entries = controller.entryCount();
  // The first round presses "Abbrechen", the second closes the window. Both must discard the same
  // two changes.
  for (const bool close : {false, true}) {
    answerNextDialog([&](QDialog* dialog) {
      field<QLineEdit>(dialog, "Maßzahl")->setText("99");
      named<QCheckBox>(dialog, "Prüfmaß (gerahmt)")->setChecked(true);
      if (close)
        dialog->close();
      else
        buttonNamed(dialog, "Abbrechen")->click();
    });
    w->editDimension(before.id);
    // The dimension was added last and nothing has been added since, so back() is still the one
    // the dialog showed.
    EXPECT_EQ(sheet().dims.back().text, QString());
    EXPECT_FALSE(sheet().dims.back().inspection);
    EXPECT_EQ(controller.entryCount(), entries);
  }
  w->editDimension(4711);  // no such dimension: nothing opens
}

TEST_F(Dialogs, PreviewHtml) {
  // Adds a fresh dimension, reads the preview and cancels. The result therefore depends only on
  // the stored values and the sheet's style, not on input in the dialog.
  const auto previewFor = [&](const std::function<void(Dim&)>& setUp) {
    const int id = add(drawing::DimHorizontal, {25, 0}, setUp).id;
    QString html;
    edit(
        id, [&](QDialog* dialog) { html = previewOf(dialog); }, QStringLiteral("Abbrechen"));
    return html;
  };
  EXPECT_EQ(previewFor({}), QStringLiteral("<span style='font-size:20px'>25</span>"));
  // The expected numbers come from dimensionText with the same class and style, so this checks how
  // the preview arranges them and not the ISO 286 values themselves.
  Dim fitDim;
  fitDim.b = {25, 0};
  fitDim.tol = drawing::TolFit;
  fitDim.fit = "H7";
  const drawing::DimText t = drawing::dimensionText(fitDim, sheet().style);
  // Without stacked deviations the template below would not apply, so the test stops here instead
  // of failing on a confusing comparison.
  ASSERT_TRUE(t.stacked);
  EXPECT_EQ(previewFor([](Dim& d) {
              d.tol = drawing::TolFit;
              d.fit = "H7";
            }),
            QStringLiteral("<span style='font-size:20px'>%1<span "
                           "style='font-size:11px'>&nbsp;<sup>%2</sup><sub>%3</sub></span></span>")
                .arg(t.main, t.upper, t.lower));
  // With both marks set, the order of nesting counts: parentheses next to the number, the
  // flattened brackets around them and the border outermost.
  EXPECT_EQ(
      previewFor([](Dim& d) { d.reference = d.inspection = true; }),
      QStringLiteral("<span style='font-size:20px'><span style='border:1px solid'>⟮(25)⟯</span></span>"));
  // Typed text goes into rich text, so "<" and "&" have to be escaped or they would be read as
  // markup.
  EXPECT_EQ(previewFor([](Dim& d) { d.text = "<5 & x"; }),
            QStringLiteral("<span style='font-size:20px'>&lt;5 &amp; x</span>"));
}

// Runs the action on the context menu once it is open; closes it afterwards.
void answerMenu(std::function<void(QMenu*)> action) {
  // Call this before opening the menu. It returns at once and looks for an open popup every 10 ms;
  // the timer keeps firing inside the menu's own event loop, while the calling test is blocked.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    // Stopped before the action runs, because an action may itself process events, as the
    // screenshot below does with qWait, and a second tick would start it again. deleteLater is
    // used since the timer is still emitting its signal here.
    timer->stop();
    timer->deleteLater();
    action(menu);
    // The popup on top may be a submenu the action left open. It is closed first, then the menu
    // itself if it still shows, so that the call that opened it can return.
    if (QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget())) open->close();
    if (menu->isVisible()) menu->close();
  });
  timer->start();
}

// Finds an entry of this one menu by its exact text, null when there is none. Submenus are not
// searched; callers step into them through the entry's menu().
QAction* entry(QMenu* menu, const QString& text) {
  for (QAction* action : menu->actions())
    if (action->text() == text) return action;
  return nullptr;
}

TEST_F(Dialogs, ContextMenu) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  const int entries0 = controller.entryCount();
  struct Case {
    const char* what;
    std::function<void(Dim&)> setUp;
    QStringList path;
    const char* label;
    std::function<void(const Dim&)> check;
  };
  // Starts with a stored class but no tolerance and with the deviations switched off. This shows
  // that "± 0,1" leaves the class alone and that picking a class does not switch the deviations on
  // again.
  const auto fitH7 = [](Dim& d) {
    d.tol = drawing::TolNone;
    d.fit = "H7";
    d.fitDev = false;
  };
  const Case cases[] = {
      {"± 0,1",
       fitH7,
       {"Toleranz", "± 0,1"},
       "Toleranz",
       [](const Dim& d) {
         // A symmetric tolerance uses the upper value only, so 0.1 is stored there and the lower
         // value stays 0.
         EXPECT_EQ(d.tol, 1);
         EXPECT_DOUBLE_EQ(d.upper, 0.1);
         EXPECT_EQ(d.lower, 0);
         EXPECT_EQ(d.fit, QStringLiteral("H7"));
       }},
      {"g6",
       fitH7,
       {"Toleranz", "g6"},
       "Toleranz",
       [](const Dim& d) {
         EXPECT_EQ(d.tol, 3);
         EXPECT_EQ(d.fit, QStringLiteral("g6"));
         EXPECT_FALSE(d.fitDev);
         EXPECT_EQ(d.upper, 0);
       }},
      {"Keine",
       [](Dim& d) {
         d.tol = 2;
         d.upper = 0.3;
         d.lower = -0.2;
         d.fit = "f7";
       },
       {"Toleranz", "Keine"},
       "Toleranz",
       [](const Dim& d) {
         // "Keine" resets the mode and both deviations but keeps the class, so f7 is still there
         // if a fit is chosen later.
         EXPECT_EQ(d.tol, 0);
         EXPECT_EQ(d.upper, 0);
         EXPECT_EQ(d.lower, 0);
         EXPECT_EQ(d.fit, QStringLiteral("f7"));
       }},
      {"Hilfsmaß", {}, {"Hilfsmaß ( )"}, "Hilfsmaß", [](const Dim& d) { EXPECT_TRUE(d.reference); }},
      {"Prüfmaß off",
       [](Dim& d) { d.inspection = true; },
       {"Prüfmaß"},
       "Prüfmaß",
       [](const Dim& d) { EXPECT_FALSE(d.inspection); }},
      {"Als Durchmesser",
       [](Dim& d) {
         d.kind = drawing::DimRadius;
         d.b = {5, 0};
       },
       {"Als Durchmesser"},
       "Maßart",
       [&](const Dim& d) {
         // Only the kind changes, not the points: the same point at 5 now reads as the diameter, 2
         // x 5 = 10.
         EXPECT_EQ(d.kind, drawing::DimDiameter);
         EXPECT_EQ(drawing::dimensionText(d, sheet().style).main, QStringLiteral("⌀10"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int id = add(drawing::DimHorizontal, {25, 0}, c.setUp).id;
    // A copy, because the action may change the kind, while the expected entries below depend on
    // the kind the menu was opened with.
    const Dim before = sheet().dims.back();
    const int entries = controller.entryCount();
    // Cleared so that the check after the call proves that opening the menu selects the dimension.
    w->selectedDim() = 0;
    QStringList shown;
    bool checkedBefore = false;
    answerMenu([&](QMenu* menu) {
      for (QAction* a : menu->actions()) shown << (a->isSeparator() ? QStringLiteral("|") : a->text());
      QMenu* at = menu;
      // Steps into a submenu for every path element but the last: one step for {"Toleranz", "g6"},
      // none for {"Prüfmaß"}.
      for (int i = 0; i + 1 < c.path.size(); ++i) at = entry(at, c.path[i])->menu();
      QAction* action = entry(at, c.path.back());
      ASSERT_TRUE(action);
      // Read before the trigger, which switches a checkable entry over.
      checkedBefore = action->isChecked();
      action->trigger();
    });
    w->dimensionMenu(id, w->mapToGlobal(QPoint(200, 200)));
    EXPECT_EQ(w->selectedDim(), id);
    const Dim& after = sheet().dims.back();
    c.check(after);
    EXPECT_EQ(controller.entryCount(), entries + 1);
    EXPECT_EQ(controller.undoLabel(), QString::fromUtf8(c.label));
    // Only radius and diameter dimensions have an entry to switch the kind. A linear one shows 7
    // items with separators, the other two show 8.
    const QString kindEntry = before.kind == drawing::DimDiameter ? QStringLiteral("Als Radius")
                              : before.kind == drawing::DimRadius ? QStringLiteral("Als Durchmesser")
                                                                  : QString();
    QStringList expected{"Bearbeiten …", "|", "Toleranz", "Hilfsmaß ( )", "Prüfmaß"};
    if (!kindEntry.isEmpty()) expected << kindEntry;
    expected << "|"
             << "Löschen";
    EXPECT_EQ(shown, expected);
    if (c.path.front() == "Prüfmaß") {
      EXPECT_TRUE(checkedBefore) << "shows its check state";
    }
  }

  // The entries' icons and the submenu; "Löschen" clears the selection.
  const int id = add(drawing::DimHorizontal, {25, 0}).id;
  answerMenu([&](QMenu* menu) {
    const app::Theme& theme = app::Theme::instance();
    EXPECT_EQ(entry(menu, "Bearbeiten …")->icon().pixmap(16).toImage(),
              theme.icon(QStringLiteral("dimension")).pixmap(16).toImage());
    EXPECT_EQ(entry(menu, "Löschen")->icon().pixmap(16).toImage(),
              theme.icon(QStringLiteral("delete")).pixmap(16).toImage());
    QStringList sub;
    for (QAction* a : entry(menu, "Toleranz")->menu()->actions())
      sub << (a->isSeparator() ? QStringLiteral("|") : a->text());
    EXPECT_EQ(sub, (QStringList{"Keine", "± 0,1", "± 0,05", "|", "H7", "H8", "g6", "h6", "k6"}));
    // The screenshot with the submenu open beside the menu.
    QMenu* tolerance = entry(menu, "Toleranz")->menu();
    menu->setActiveAction(entry(menu, "Toleranz"));
    // Opened by hand at the right edge of the menu, level with its entry, because no mouse is
    // there to open it.
    tolerance->popup(menu->geometry().topRight() +
                     QPoint(0, menu->actionGeometry(entry(menu, "Toleranz")).top()));
    QTest::qWait(50);
    const QPixmap left = menu->grab(), right = tolerance->grab();
    // The widths add up. The 30 extra pixels leave room for the submenu, which is drawn lower than
    // the menu, at the height of its entry.
    QImage picture(left.width() + right.width(), std::max(left.height(), right.height() + 30),
                   QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.drawPixmap(0, 0, left);
    p.drawPixmap(left.width(), menu->actionGeometry(entry(menu, "Toleranz")).top(), right);
    // Painting has to be finished before the image is saved.
    p.end();
    EXPECT_TRUE(picture.save(screenshotPath(QStringLiteral("dimension-menu.png"))));
    tolerance->close();
    entry(menu, "Löschen")->trigger();
  });
  w->dimensionMenu(id, w->mapToGlobal(QPoint(200, 200)));
  EXPECT_EQ(w->selectedDim(), 0);
  EXPECT_TRUE(
      std::none_of(sheet().dims.begin(), sheet().dims.end(), [id](const Dim& d) { return d.id == id; }));
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Maß löschen"));
  EXPECT_GT(controller.entryCount(), entries0);
  w->dimensionMenu(4711, QPoint());  // no such dimension: no menu
}

TEST_F(Dialogs, RightClickOpensTheMenuWithAnotherToolActive) {
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  Dim& d = add(drawing::DimHorizontal, {40, 0});
  d.a = {0, 0};
  d.offset = 10;
  // The id is kept because the checks after the click compare it with the selection.
  const int id = d.id;
  // With the note tool active, a right click could also be taken as the end of the tool; the
  // dimension under the cursor has to win.
  w->setTool(DrawingWindow::ToolNote);
  // On the dimension line, 20 mm from its start.
  const drawing::P2 onLine{w->toSheet(sheet().views.front(), {20, 0}).x,
                           w->toSheet(sheet().views.front(), {0, 0}).y + 10};
  // The point is in sheet coordinates, but the simulated click needs widget pixels, so it goes
  // through the canvas transform.
  const QPoint at = w->canvas()->sheetTransform().map(QPointF(onLine.x, onLine.y)).toPoint();
  bool opened = false;
  answerMenu([&](QMenu*) { opened = true; });
  QTest::mouseClick(w->canvas(), Qt::RightButton, Qt::NoModifier, at);
  // Waits for the flag with an upper limit, so a menu that never opens fails the test instead of
  // hanging it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return opened; }, tvk::test::kHangGuardMs));
  EXPECT_EQ(w->selectedDim(), id);
  EXPECT_EQ(w->tool(), DrawingWindow::ToolNote)
      << "a dimension under the cursor: the menu, not the end of the tool";
}

TEST_F(Dialogs, StyleDialog) {
  Dim& own = add(drawing::DimHorizontal, {25.1234, 0});
  own.decimals = 3;
  // Copied before the next add(), after which the reference should no longer be used.
  const int ownId = own.id;
  const int otherId = add(drawing::DimHorizontal, {25.1234, 0}).id;
  const int entries = controller.entryCount();
  answerNextDialog([](QDialog* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bemaßungsstil"));
    auto* height = field<QComboBox>(dialog, "Schrifthöhe (ISO 3098)");
    ASSERT_TRUE(height);
    EXPECT_EQ(items(height), (QStringList{"2,5 mm", "3,5 mm", "5 mm", "7 mm"}));
    EXPECT_EQ(height->currentText(), QStringLiteral("3,5 mm"));
    auto* decimals = field<QSpinBox>(dialog, "Nachkommastellen");
    EXPECT_EQ(decimals->text(), QStringLiteral("so viele wie nötig"));
    EXPECT_EQ(decimals->minimum(), -1);
    EXPECT_EQ(decimals->maximum(), 4);
    auto* arrow = field<QDoubleSpinBox>(dialog, "Pfeillänge");
    EXPECT_EQ(arrow->minimum(), 1.5);
    EXPECT_EQ(arrow->maximum(), 6);
    EXPECT_EQ(arrow->singleStep(), 0.5);
    EXPECT_EQ(arrow->suffix(), QStringLiteral(" mm"));
    EXPECT_EQ(
        dialog->findChild<QLabel*>(QStringLiteral("Hint"))->text(),
        QStringLiteral(
            "Gilt für alle Maße dieser Zeichnung; einzelne Maße können eigene Nachkommastellen haben."));
    // Entry 2 is "5 mm", stored as the text height 5.
    height->setCurrentIndex(2);
    decimals->setValue(1);
    arrow->setValue(4.5);
    // Taken before the button is pressed, since that closes the dialog.
    EXPECT_TRUE(dialog->grab().save(screenshotPath(QStringLiteral("dimension-style.png"))));
    buttonNamed(dialog, "Übernehmen")->click();
  });
  w->editStyle();
  const drawing::Style& style = sheet().style;
  EXPECT_EQ(style.textHeight, 5);
  EXPECT_EQ(style.decimals, 1);
  EXPECT_EQ(style.arrow, 4.5);
  EXPECT_EQ(controller.entryCount(), entries + 1);
  EXPECT_EQ(controller.undoLabel(), QStringLiteral("Bemaßungsstil"));
  // Every dimension takes the style; one with its own decimals keeps them.
  for (const auto& [id, main] : {std::pair{ownId, "25,123"}, std::pair{otherId, "25,1"}}) {
    const auto it =
        std::find_if(sheet().dims.begin(), sheet().dims.end(), [id](const Dim& d) { return d.id == id; });
    // 25.1234 is shown as 25,123 with its own three decimals and as 25,1 with the one decimal of
    // the new style.
    EXPECT_EQ(w->dimGeometry(*it).text.main, QString::fromUtf8(main));
  }

  // A height the list does not offer is shown and kept.
  sheet().style.textHeight = 4;
  answerNextDialog([](QDialog* dialog) {
    auto* height = field<QComboBox>(dialog, "Schrifthöhe (ISO 3098)");
    EXPECT_EQ(height->currentText(), QStringLiteral("4 mm"));
    // Only the first four entries are compared, as the additional "4 mm" may follow the regular
    // heights.
    EXPECT_EQ(items(height).mid(0, 4), (QStringList{"2,5 mm", "3,5 mm", "5 mm", "7 mm"}));
    buttonNamed(dialog, "Übernehmen")->click();
  });
  w->editStyle();
  // Applying without touching the box must write 4 back, not the nearest height on offer.
  EXPECT_EQ(sheet().style.textHeight, 4);
}

TEST_F(Dialogs, Screenshot) {
  Dim& d = add(drawing::DimDiameter, {12.5, 0});
  d.tol = drawing::TolFit;
  d.fit = "f7";
  d.fitDev = true;
  answerNextDialog([](QDialog* dialog) {
    // Gives the dialog time to paint before it is grabbed.
    QTest::qWait(50);
    EXPECT_TRUE(dialog->grab().save(screenshotPath(QStringLiteral("dimension-dialog.png"))));
    EXPECT_TRUE(previewOf(dialog).contains(QStringLiteral("f7"))) << previewOf(dialog).toStdString();
    buttonNamed(dialog, "Abbrechen")->click();
  });
  w->editDimension(d.id);
}

TEST(DimensionGlyphs, FontsCoverBracketsAndModifiers) {
  // The preview's flattened brackets and the GD&T modifier signs.
  for (const char* charset : {":charset=27ee", ":charset=27ef", ":charset=24c2"}) {
    QProcess fcList;
    fcList.start(QStringLiteral("fc-list"), {QString::fromLatin1(charset), QStringLiteral("family")});
    // waitForFinished also returns false when the program cannot be started, so a system without
    // fc-list fails here.
    ASSERT_TRUE(fcList.waitForFinished(tvk::test::kHangGuardMs));
    // fc-list prints the families that contain the code point, so empty output means that no
    // installed font has the sign. 27ee and 27ef are the brackets ⟮ and ⟯ expected in PreviewHtml,
    // 24c2 is Ⓜ.
    EXPECT_FALSE(fcList.readAllStandardOutput().trimmed().isEmpty()) << charset;
  }
}

// Checks that the start value is held within ±100 and rounded to three decimals: 250 becomes 100
// and -0.0126 becomes -0.013. A new QDoubleSpinBox covers 0 to 99.99 with two decimals, so the
// function has to set range and decimals before the value, or 250 would stick at 99.99.
TEST(DeviationSpinBox, Bounds) {
  std::unique_ptr<QDoubleSpinBox> box(app::deviationSpinBox(250));
  EXPECT_EQ(box->value(), 100);
  // Without a parent the box belongs to the caller, here the unique_ptr, and reset() deletes the
  // first one.
  EXPECT_EQ(box->parent(), nullptr);
  box.reset(app::deviationSpinBox(-0.0126));
  EXPECT_DOUBLE_EQ(box->value(), -0.013) << "three decimals";
}

}  // namespace
}  // namespace tvk::test
