// The assembly motion tools on the X server: the mate panel fed by real picks
// in the 3D view, the move and explode dialogs, the motion study with its
// collision report and GIF, and a window run from an assembly file.
#include "app/assembly/ExplodeDialog.h"
#include "app/assembly/MatePanel.h"
#include "app/assembly/MotionDialog.h"
#include "app/assembly/MoveComponentDialog.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/shell/MainWindow.h"
#include "app/view/Scene.h"
#include "app/view/Viewer.h"
#include "io/ShapeBlob.h"
#include "model/ComponentBodies.h"
#include "model/Document.h"
#include "model/GeomSignature.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/ComponentFixtures.h"
#include "tests/window/FileFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <AIS_InteractiveContext.hxx>
#include <BRepBndLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <gp_Ax1.hxx>
#include <gp_Trsf.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <functional>
#include <numbers>

namespace tvk::test {
namespace {

using app::MainWindow;

// The scene's selection filter must hold this value as long as the mate panel is open.
// kDefaultFilter has to be back after Cancel, Escape and Return alike, otherwise later picks in
// the view would still follow the panel's rules.
constexpr int kMateFilter = 7;
constexpr int kDefaultFilter = 51;

// Takes the lower corner and the three extents, not a centre: boxShape(-10, 40, -10, 20, 20, 20)
// spans x -10 to 10, y 40 to 60 and z -10 to 10, so its centre is (0, 50, 0).
TopoDS_Shape boxShape(double x, double y, double z, double dx, double dy, double dz) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x, y, z), dx, dy, dz).Shape();
}

// The shape travels inside the component as a blob, so no part file is needed on disk. The
// placement keeps its default; a caller that wants the part elsewhere sets it afterwards. The
// collision test also passes a null shape, since it supplies the bodies itself.
model::Component component(int id, const QString& name, const TopoDS_Shape& shape, bool grounded) {
  model::Component c;
  c.id = id;
  c.name = name;
  c.embedded = io::shapeToBlob(shape);
  c.grounded = grounded;
  return c;
}

// The signature of the face whose signature point and direction are nearest.
model::GeomSignature faceSignature(const TopoDS_Shape& shape, const gp_Pnt& point, const gp_Dir& normal) {
  // Stays default-constructed if the shape has no face. The callers pass boxes, so a face is found
  // there.
  model::GeomSignature best;
  double bestDistance = 1e300;
  for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
    const model::GeomSignature s = model::computeSignature(ex.Current());
    // Sum of squared differences over position and normal together. The normal counts too, so a
    // face lying near the point but facing another way scores worse. The signature arrays count
    // from 0 and Coord() from 1, hence the i + 1.
    double d = 0;
    for (int i = 0; i < 3; ++i)
      d += std::pow(s.point[i] - point.Coord(i + 1), 2) + std::pow(s.direction[i] - normal.Coord(i + 1), 2);
    // Strictly less, so of two equally near faces the one the explorer visits first wins.
    if (d < bestDistance) {
      bestDistance = d;
      best = s;
    }
  }
  return best;
}

// "Platte:1" (100 × 60 × 10 at the origin) and "Bolzen:2" (20 × 20 × 30,
// placed at (30, 80, 0)) side by side as seen from above, and a box of the
// document's own beside them.
const TopoDS_Shape kPlate = boxShape(0, 0, 0, 100, 60, 10);
// Modelled at the origin like the plate. The offset to (30, 80) belongs to the component's
// placement, which lets a mate move the part without touching its shape.
const TopoDS_Shape kPin = boxShape(0, 0, 0, 20, 20, 30);

// The plate is grounded in each case, so a mate can move nothing but the pin. With pinGrounded
// set, neither part can give way, which is the situation the panel has to refuse.
void plateAndPin(model::Document& doc, bool pinGrounded) {
  doc.components = {component(1, QStringLiteral("Platte:1"), kPlate, true),
                    component(2, QStringLiteral("Bolzen:2"), kPin, pinGrounded)};
  doc.components[1].m[3] = 30;
  doc.components[1].m[7] = 80;
  // Holds the last id in use, not the next free one: components 1 and 2 exist, and whatever is
  // created next takes nextId + 1.
  doc.nextId = 2;
  // Gives the document a body that belongs to no component, which the refusal test needs as a
  // wrong pick. At x = 160 mm it stands clear of the plate, which ends at x = 100.
  doc.addFeature(
      QStringLiteral("box"),
      {{"op", "new"}, {"x", "160 mm"}, {"length", "20 mm"}, {"width", "20 mm"}, {"height", "20 mm"}}, -1);
}

// Puts the document into the window as one undo step, seen from above.
void load(MainWindow& window, const std::function<void(model::Document&)>& fill) {
  // Starting from an empty document lets a test call load() repeatedly in a loop without parts of
  // the previous round remaining. Tests read entryCount() after load(), so the entry made here is
  // already part of their baseline.
  window.context().document()->newDocument();
  fill(window.context().document()->document());
  window.context().document()->commit(QStringLiteral("Aufbau"));
  window.context().viewer()->setStandardView(V3d_Zpos, false);
  window.context().viewer()->fitAll(false);
  // Runs the event loop for a moment so that the window can process pending layout and paint
  // events before a test turns model points into pixels.
  QTest::qWait(50);
}

// Clicks the top of the body in the 3D view, as the user does.
void clickTopOf(MainWindow& window, int bodyId) {
  // Looks in the evaluated state, so the document must have been committed or opened before. at()
  // throws if the body id does not exist.
  const model::Body& body = window.context().document()->document().finalState.bodies.at(bodyId);
  // For the plate this leads to the point (30, 24, 10), for the pin at its first placement to (36,
  // 88, 30). The box is read anew for each click, so the pick still hits after a mate has moved
  // the part.
  Bnd_Box box;
  BRepBndLib::Add(body.shape, box, true);
  const gp_Pnt min = box.CornerMin(), max = box.CornerMax();
  // Off the centre, so that no edge of the picked face is nearer.
  const gp_Pnt top(min.X() + 0.3 * (max.X() - min.X()), min.Y() + 0.4 * (max.Y() - min.Y()), max.Z());
  const QPoint at = window.context().viewer()->projectToWidget(top);
  // MoveTo must come first: it determines what lies under the pixel, and SelectDetected then
  // selects just that. Replace drops the previous selection, so each click delivers a single
  // element.
  window.context().viewer()->context->MoveTo(at.x(), at.y(), window.context().viewer()->view, false);
  window.context().viewer()->context->SelectDetected(AIS_SelectionScheme_Replace);
  // Selecting directly through the AIS context raises no Qt signal, so it is sent by hand to let
  // the panel see the pick.
  Q_EMIT window.context().viewer()->selectionChanged();
}

// Body ids below kComponentBodyBase belong to the document's own features, those from it upwards
// to components. Returns the first of the former, or 0 if there is none.
int featureBody(const MainWindow& window) {
  for (const auto& [id, body] : window.context().document()->document().finalState.bodies)
    if (id < model::kComponentBodyBase) return id;
  return 0;
}

// Returns null if no panel opened or the widget is of another class. The panel belongs to the
// window and disappears some time after it is closed, so the pointer must not be kept beyond that.
app::MatePanel* openPanel(MainWindow& window, const QString& type) {
  window.startMate(type);
  return qobject_cast<app::MatePanel*>(window.matePanel());
}

// The hint is found by its word wrap, because its object name changes with its state: it becomes
// WarnText or ErrorText when there is something to complain about.
QLabel* hintOf(const app::MatePanel& panel) {
  for (QLabel* label : panel.findChildren<QLabel*>())
    if (label->wordWrap()) return label;
  return nullptr;
}

// Compares the whole caption, so it also serves as a check that a slot shows a certain text.
// Returns null without a match, and callers that click the result at once rely on the caption
// being there.
QPushButton* buttonOf(const QWidget& widget, const QString& text) {
  for (QPushButton* button : widget.findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

// The window's picture with the dialog painted where it stands over it.
void saveScreen(MainWindow& window, QWidget& dialog, const QString& name) {
  // Gives pending repaints time to finish, so the picture shows the state just tested.
  QTest::qWait(100);
  QPixmap picture = window.grab();
  QPainter painter(&picture);
  // A dialog is a window of its own and does not appear in the main window's grab. Its top left
  // corner goes through global coordinates into the main window's, so the picture shows it where
  // it stands.
  painter.drawPixmap(window.mapFromGlobal(dialog.mapToGlobal(QPoint(0, 0))), dialog.grab());
  // The painter has to let go of the pixmap before it is saved.
  painter.end();
  EXPECT_TRUE(picture.save(screenshotPath(name)));
}

TEST(MatePanel, TypesAndFilterOpenAndClosed) {
  auto window = shownWindow();
  load(*window, [](model::Document& doc) { plateAndPin(doc, false); });
  // The last two keys are no valid types: one is unknown, the other differs from "flush" by its
  // capital letter. Both fall back to the planar type, so keys are matched case-sensitively.
  const struct {
    const char* key;
    const char* text;
  } cases[] = {{"concentric", "Konzentrisch"},
               {"angle", "Winkel"},
               {"Kreis", "Planar (gegenüber)"},
               {"Flush", "Planar (gegenüber)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    app::MatePanel* panel = openPanel(*window, QString::fromLatin1(c.key));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->findChild<QComboBox*>()->currentText(), QString::fromUtf8(c.text));
    EXPECT_EQ(window->context().scene()->selectionFilter, kMateFilter);
    EXPECT_EQ(panel->pos(), QPoint(14, 14));
    panel->cancel();
    // The filter is back as soon as cancel() returns, whereas the panel itself may go later, which
    // is why the next line waits for it. Without that wait the next round could meet the old
    // panel.
    EXPECT_EQ(window->context().scene()->selectionFilter, kDefaultFilter);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->matePanel() == nullptr; }, tvk::test::kHangGuardMs));
  }
}

TEST(MatePanel, RefusedPicksLeaveTheStateAndClearTheSelection) {
  auto window = shownWindow();
  load(*window, [](model::Document& doc) { plateAndPin(doc, false); });
  app::DocumentController& controller = *window->context().document();
  const int plate = model::componentBodyId(1, 0), pin = model::componentBodyId(2, 0);
  app::MatePanel* panel = openPanel(*window, QStringLiteral("flush"));
  ASSERT_NE(panel, nullptr);
  QLabel* hint = hintOf(*panel);

  // Clicks a body the panel must not accept in its present state. The mate count is taken before
  // the click, so the check works both with no mate and with one already in preview. The selection
  // has to be empty afterwards, or the refused element would remain highlighted as if taken.
  const auto expectRefused = [&](int body, const char* toast) {
    SCOPED_TRACE(toast);
    const std::size_t mates = controller.document().mates.size();
    clickTopOf(*window, body);
    EXPECT_EQ(toastText(*window), QString::fromUtf8(toast));
    EXPECT_TRUE(toastWarns(*window));
    EXPECT_TRUE(window->context().scene()->selection().isEmpty());
    EXPECT_EQ(controller.document().mates.size(), mates);
  };
  // The document's own box belongs to no component. The hint still asks for the first element
  // afterwards, so a refused pick does not advance the panel to the second slot.
  expectRefused(featureBody(*window), "Bitte ein Element einer Komponente wählen");
  EXPECT_EQ(hint->text(), QStringLiteral("Fläche, Kante oder Punkt der ersten Komponente anklicken."));

  clickTopOf(*window, plate);
  EXPECT_EQ(hint->text(), QStringLiteral("Jetzt das Gegenstück an einer anderen Komponente anklicken."));
  // A filled slot names the kind of element and its component. The caption is used again below to
  // return to this slot.
  EXPECT_TRUE(buttonOf(*panel, QStringLiteral("Fläche · Platte:1"))->property("filled").toBool());
  expectRefused(plate, "Das zweite Element muss zu einer anderen Komponente gehören");
  // The second slot still carries its placeholder, so the refused face was not entered there.
  EXPECT_NE(buttonOf(*panel, QStringLiteral("Element an Komponente 2 wählen …")), nullptr);

  clickTopOf(*window, pin);
  ASSERT_EQ(controller.document().mates.size(), 1u);
  // The first slot again, on the second element's component: a mate of the
  // pin with itself.
  buttonOf(*panel, QStringLiteral("Fläche · Platte:1"))->click();
  expectRefused(pin, "Beide Elemente müssen zu verschiedenen Komponenten gehören");
  // The preview made by the two valid picks survives the refusal, still between components 1 and
  // 2.
  EXPECT_EQ(controller.document().mates.size(), 1u);
  EXPECT_EQ(controller.document().mates[0].a.comp, 1);
  EXPECT_EQ(controller.document().mates[0].b.comp, 2);
  panel->cancel();
}

TEST(MatePanel, BothGroundedWarnsAndWritesNothing) {
  auto window = shownWindow();
  load(*window, [](model::Document& doc) { plateAndPin(doc, true); });
  app::DocumentController& controller = *window->context().document();
  // Baseline for the end of the test: after load() has made its entry, neither the picks nor
  // Return may add another.
  const int entries = controller.entryCount();
  app::MatePanel* panel = openPanel(*window, QStringLiteral("flush"));
  clickTopOf(*window, model::componentBodyId(1, 0));
  clickTopOf(*window, model::componentBodyId(2, 0));
  QLabel* hint = hintOf(*panel);
  // Both picks are valid in themselves and fill the slots; the objection comes when the pair is
  // examined. It is therefore a warning in the hint, with no mate placed in the document even as a
  // preview.
  EXPECT_EQ(hint->text(),
            QStringLiteral("Beide Komponenten sind fixiert – eine davon lösen (Kontextmenü im Browser)."));
  EXPECT_EQ(hint->objectName(), QStringLiteral("WarnText"));
  EXPECT_TRUE(controller.document().mates.empty());
  EXPECT_FALSE(buttonOf(*panel, QStringLiteral("OK"))->isEnabled());
  // Return with OK disabled: taken back, no mate, no entry.
  QTest::keyClick(window.get(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->matePanel() == nullptr; }, tvk::test::kHangGuardMs));
  EXPECT_TRUE(controller.document().mates.empty());
  EXPECT_EQ(controller.entryCount(), entries);
  EXPECT_EQ(window->context().scene()->selectionFilter, kDefaultFilter);
}

TEST(MatePanel, PreviewValuesTypeChangeOkAndEscape) {
  auto window = shownWindow();
  load(*window, [](model::Document& doc) { plateAndPin(doc, false); });
  app::DocumentController& controller = *window->context().document();
  // Baseline for both rounds. The Escape round must leave the count as it is, and the Return round
  // may raise it by exactly one, however many previews ran before.
  const int entries = controller.entryCount();
  const std::array<double, 12> pinBefore = controller.document().components[1].m;

  // Escape goes first because it has to leave the document as it was; the second round then starts
  // from the same two unmated parts. Swapped, the committed mate would still be there and the
  // count of one would fail.
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "OK" : "Escape");
    const int idBefore = controller.document().nextId;
    app::MatePanel* panel = openPanel(*window, QStringLiteral("flush"));
    clickTopOf(*window, model::componentBodyId(1, 0));
    clickTopOf(*window, model::componentBodyId(2, 0));
    model::Document& doc = controller.document();
    ASSERT_EQ(doc.mates.size(), 1u);
    // The preview already takes its final id, one above the last used. Later changes of value or
    // type must keep this id rather than use up new ones.
    EXPECT_EQ(doc.mates[0].id, idBefore + 1);
    EXPECT_EQ(doc.nextId, idBefore + 1);
    EXPECT_EQ(doc.mates[0].name, QStringLiteral("Bündig (ausgerichtet): Platte:1 ↔ Bolzen:2"));
    EXPECT_EQ(hintOf(*panel)->text(), QStringLiteral("Beziehung erfüllt."))
        << doc.mates[0].error.toStdString();
    EXPECT_TRUE(buttonOf(*panel, QStringLiteral("OK"))->isEnabled());
    // Flush with the plate's top: the pin's top comes down to z = 10.
    Bnd_Box placed;
    // The pin is 30 high, so flush tops put it at z -20 to 10. Bnd_Box widens its corners by a
    // gap, which is subtracted again to compare with the true top.
    BRepBndLib::Add(doc.finalState.bodies.at(model::componentBodyId(2, 0)).shape, placed, true);
    EXPECT_NEAR(placed.CornerMax().Z() - placed.GetGap(), 10, 1e-4);
    if (keep) saveScreen(*window, *panel, QStringLiteral("mate-panel.png"));

    auto* value = panel->findChild<QLineEdit*>();
    // Surrounding blanks are cut off and an empty field counts as 0. The decimal comma stays in
    // the stored text, which is kept as typed and not as a converted number.
    for (const auto& [typed, stored] : {std::pair{" 2,5 ", "2,5"}, std::pair{"  ", "0"}}) {
      value->setText(QString::fromUtf8(typed));
      // setText() alone does not emit editingFinished; Qt sends it on Return or when the focus
      // leaves the field. Emitting it stands in for that.
      Q_EMIT value->editingFinished();
      EXPECT_EQ(controller.document().mates[0].value, QString::fromUtf8(stored));
    }
    // No number, or a distance beyond any model: refused with its reason,
    // the last preview kept, and neither OK nor Return commits it.
    QString unknown;
    // The letter O instead of a zero makes this an unknown name. The expected reason is taken from
    // the document's own evaluator, so the test depends on the panel passing it on and not on its
    // wording.
    EXPECT_FALSE(doc.tryEvalFinite(QStringLiteral("1O"), &unknown));
    const std::pair<const char*, QString> refused[] = {
        {"1O", unknown},
        {"1e9", QStringLiteral("Länge außerhalb des Modellbereichs (höchstens 1.000.000 mm)")}};
    for (const auto& [typed, reason] : refused) {
      SCOPED_TRACE(typed);
      value->setText(QString::fromUtf8(typed));
      Q_EMIT value->editingFinished();
      // Still the 0 from the blank entry above, the last value that was accepted.
      EXPECT_EQ(controller.document().mates[0].value, QStringLiteral("0"));
      EXPECT_EQ(hintOf(*panel)->text(), QStringLiteral("Ungültiger Wert bei „Abstand / Winkel“: ") + reason);
      EXPECT_EQ(hintOf(*panel)->objectName(), QStringLiteral("ErrorText"));
      EXPECT_FALSE(buttonOf(*panel, QStringLiteral("OK"))->isEnabled());
      QTest::keyClick(window.get(), Qt::Key_Return);
      // The same panel is still open, so Return neither committed nor cancelled.
      EXPECT_EQ(window->matePanel(), panel);
    }
    // A usable value lifts the block again. Without it the Return at the end of the round would
    // leave the panel open.
    value->setText(QStringLiteral("0"));
    Q_EMIT value->editingFinished();
    EXPECT_TRUE(buttonOf(*panel, QStringLiteral("OK"))->isEnabled());
    // A change of type rebuilds the name but alters the existing mate: there is still one, under
    // the same id.
    panel->findChild<QComboBox*>()->setCurrentIndex(0);
    ASSERT_EQ(controller.document().mates.size(), 1u);
    EXPECT_EQ(controller.document().mates[0].name, QStringLiteral("Planar (gegenüber): Platte:1 ↔ Bolzen:2"));
    EXPECT_EQ(controller.document().mates[0].id, idBefore + 1);
    panel->findChild<QComboBox*>()->setCurrentIndex(1);

    QTest::keyClick(window.get(), keep ? Qt::Key_Return : Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->matePanel() == nullptr; }, tvk::test::kHangGuardMs));
    EXPECT_EQ(window->context().scene()->selectionFilter, kDefaultFilter);
    if (keep) {
      ASSERT_EQ(controller.document().mates.size(), 1u);
      EXPECT_EQ(controller.entryCount(), entries + 1);
      EXPECT_EQ(controller.undoLabel(), QStringLiteral("Beziehung hinzufügen"));
    } else {
      EXPECT_TRUE(controller.document().mates.empty());
      // The preview had really moved the pin, so Escape must restore its placement as well as
      // remove the mate. The comparison is exact, without tolerance.
      EXPECT_EQ(controller.document().components[1].m, pinBefore);
      EXPECT_EQ(controller.entryCount(), entries);
    }
  }
}

// Welle:1, a 20 mm cube around (0, 50, 0), free.
void shaftAlone(model::Document& doc) {
  doc.components = {component(1, QStringLiteral("Welle:1"), boxShape(-10, 40, -10, 20, 20, 20), false)};
  doc.nextId = 1;
}

std::array<QLineEdit*, 6> fieldsOf(const app::MoveComponentDialog& dialog) {
  // Relies on the order in which the dialog creates its fields: shifts along X, Y, Z at 0 to 2,
  // turns about X, Y, Z at 3 to 5. The error test names the same positions, for example 4 for the
  // turn about Y. Another line edit ahead of them would shift them all.
  const QList<QLineEdit*> edits = dialog.findChildren<QLineEdit*>();
  std::array<QLineEdit*, 6> fields{};
  for (int i = 0; i < 6; ++i) fields[std::size_t(i)] = edits.at(i);
  return fields;
}

// Turns about the line through centre along axis. gp_Trsf expects radians, hence the conversion
// from degrees.
gp_Trsf rotation(const gp_Pnt& centre, const gp_Dir& axis, double degrees) {
  gp_Trsf t;
  t.SetRotation(gp_Ax1(centre, axis), degrees * std::numbers::pi / 180);
  return t;
}

// Compares all twelve entries, three rows by four columns counted from 1, with the translation in
// the fourth column. The small tolerance absorbs rounding from chained rotations.
void expectSameTrsf(const gp_Trsf& a, const gp_Trsf& b) {
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 4; ++c) EXPECT_NEAR(a.Value(r, c), b.Value(r, c), 1e-9) << r << "," << c;
}

TEST(MoveComponentDialog, OffsetsAndTurnsAboutTheOldCentre) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  const gp_Pnt centre(0, 50, 0);
  // A turn about the origin, not about the part's centre, so the part also moves: its centre goes
  // from (0, 50, 0) to (-50, 0, 0), which is turnedCentre. A dialog turning about the wrong point
  // would thus show up in the translation.
  const gp_Trsf turnedZ = rotation(gp::Origin(), gp::DZ(), 90);
  struct Case {
    const char* what;
    gp_Trsf start;
    std::array<const char*, 6> fields;
    gp_Trsf expected;
  };
  gp_Trsf shift10;
  shift10.SetTranslation(gp_Vec(10, 0, 0));
  const gp_Pnt turnedCentre = centre.Transformed(turnedZ);
  // In a product of gp_Trsf the right factor acts first. shift10 on the left therefore moves along
  // the assembly's X; on the right it would follow the part's turned axes. The "5*2" also shows
  // that fields accept expressions.
  const Case cases[] = {
      // Along the assembly's X, whatever the component's own orientation.
      {"5*2 on a turned part", turnedZ, {"5*2", "0", "0", "0", "0", "0"}, shift10 * turnedZ},
      {"Y 90 keeps the centre", gp_Trsf(), {"0", "0", "0", "0", "90", "0"}, rotation(centre, gp::DY(), 90)},
      // X first, then Z: T·Rz·Rx·P.
      {"X 90 then Z 90",
       turnedZ,
       {"0", "0", "0", "90", "0", "90"},
       rotation(turnedCentre, gp::DZ(), 90) * rotation(turnedCentre, gp::DX(), 90) * turnedZ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh document for each case, since apply() changes the placement and the next case needs
    // its own start.
    load(*window, [&c](model::Document& doc) {
      shaftAlone(doc);
      doc.components[0].setPlacement(c.start);
    });
    const int entries = controller.entryCount();
    app::MoveComponentDialog dialog(&controller, 1, window.get());
    EXPECT_EQ(readText(dialog.findChild<QLabel*>(QStringLiteral("Hint"))->text()),
              QStringLiteral("Verschiebung und Drehung relativ zur aktuellen Lage von „Welle:1“. Beziehungen "
                             "haben Vorrang."));
    const auto fields = fieldsOf(dialog);
    for (std::size_t i = 0; i < 6; ++i) fields[i]->setText(QString::fromLatin1(c.fields[i]));
    // Called directly instead of running the dialog modally, which would block the test.
    dialog.apply();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    expectSameTrsf(controller.document().components[0].trsf(), c.expected);
    EXPECT_EQ(controller.entryCount(), entries + 1);
    EXPECT_EQ(controller.undoLabel(), QStringLiteral("Komponente bewegen"));
  }
  // The reverse order would differ: the case above tells the two apart.
  const gp_Trsf reverse =
      rotation(turnedCentre, gp::DX(), 90) * rotation(turnedCentre, gp::DZ(), 90) * turnedZ;
  // In the order used, entries (1,1), (2,3) and (3,1) are 0, 0 and 1; reversed they are -1, -1 and
  // 0. The differences add up to 3, far above the 0.5 demanded.
  EXPECT_GT(std::abs(reverse.Value(1, 1) - cases[2].expected.Value(1, 1)) +
                std::abs(reverse.Value(2, 3) - cases[2].expected.Value(2, 3)) +
                std::abs(reverse.Value(3, 1) - cases[2].expected.Value(3, 1)),
            0.5);
}

TEST(MoveComponentDialog, AFieldWithoutUsableValueMovesNothing) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  load(*window, shaftAlone);
  const int entries = controller.entryCount();
  const std::array<double, 12> before = controller.document().components[0].m;
  QString unknown;
  EXPECT_FALSE(controller.document().tryEvalFinite(QStringLiteral("1O"), &unknown));
  const QString outside = QStringLiteral("Länge außerhalb des Modellbereichs (höchstens 1.000.000 mm)");
  // In the third case the number itself is below the limit of 1,000,000 mm, but the centre would
  // come to y = 50 + 999,990 = 1,000,040. The check therefore has to look at where the part ends
  // up and not just at the text.
  struct Case {
    std::size_t field;
    const char* text;
    QString message;
  };
  // The shaft's centre lies at y = 50: a shift to beyond a kilometre is as
  // far out of the model as a shift by more.
  const Case cases[] = {
      {4, "1O", QStringLiteral("Ungültiger Wert bei „Drehung Y (°)“: ") + unknown},
      {0, "1e9", QStringLiteral("Ungültiger Wert bei „X (mm)“: ") + outside},
      {1, "999990", QStringLiteral("Ungültiger Wert bei „Y (mm)“: ") + outside},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    app::MoveComponentDialog dialog(&controller, 1, window.get());
    dialog.show();
    const auto fields = fieldsOf(dialog);
    // A second field gets a usable 7, so a dialog that applied the good fields and skipped the bad
    // one would be caught. Field 2 takes that part when field 0 is the one under test.
    fields[c.field == 0 ? 2 : 0]->setText(QStringLiteral("7"));
    fields[c.field]->setText(QString::fromLatin1(c.text));
    dialog.apply();
    // The hint label changes its object name along with its message, so finding it under ErrorText
    // also proves that it is shown as an error.
    QLabel* hint = dialog.findChild<QLabel*>(QStringLiteral("ErrorText"));
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), c.message);
    EXPECT_TRUE(dialog.isVisible());
    // The focus goes to the field at fault, so the user can correct it at once.
    EXPECT_EQ(dialog.focusWidget(), fields[c.field]);
    EXPECT_EQ(controller.entryCount(), entries);
    EXPECT_EQ(controller.document().components[0].m, before);
    if (c.field == 0) saveScreen(*window, dialog, QStringLiteral("move-dialog.png"));
  }

  // An id without component closes without a change.
  app::MoveComponentDialog gone(&controller, 4711, window.get());
  EXPECT_EQ(gone.findChild<QLabel*>(QStringLiteral("Hint"))->text(), QString());
  gone.apply();
  EXPECT_EQ(gone.result(), QDialog::Rejected);
  EXPECT_EQ(controller.entryCount(), entries);
}

TEST(ExplodeDialog, SliderLabelFactorAndReset) {
  auto window = shownWindow();
  load(*window, [](model::Document& doc) { plateAndPin(doc, false); });
  app::DocumentController& controller = *window->context().document();
  app::Scene& scene = *window->context().scene();
  const int entries = controller.entryCount();
  {
    // The inner block destroys the dialog, so the check after it shows that the factor lives in
    // the scene and survives the closing.
    app::ExplodeDialog dialog(&scene, window.get());
    EXPECT_EQ(dialog.valueLabel()->text(), QStringLiteral("Abstand: 0 %"));
    dialog.slider()->setValue(75);
    EXPECT_EQ(dialog.valueLabel()->text(), QStringLiteral("Abstand: 75 %"));
    EXPECT_DOUBLE_EQ(scene.explodeFactor, 0.75);
    // Exploding is a matter of display: the slider changes the scene and makes no undo entry.
    EXPECT_EQ(controller.entryCount(), entries);
    dialog.show();
    saveScreen(*window, dialog, QStringLiteral("explode-dialog.png"));
    buttonOf(dialog, QStringLiteral("Zurücksetzen"))->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.slider()->value(), 0);
    EXPECT_EQ(scene.explodeFactor, 0);
    EXPECT_EQ(dialog.valueLabel()->text(), QStringLiteral("Abstand: 0 %"));
    dialog.slider()->setValue(150);
    buttonOf(dialog, QStringLiteral("Schließen"))->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  EXPECT_DOUBLE_EQ(scene.explodeFactor, 1.5);
  // Factors set elsewhere need not fit the slider. 0.756 gives 75, so the percentage is cut off
  // and not rounded to 76; 3.2 ends at the upper stop of 200 and -1 at 0. Once the dialog is open,
  // the scene's factor matches the slider exactly.
  for (const auto& [left, slider] : {std::pair{0.756, 75}, std::pair{3.2, 200}, std::pair{-1.0, 0}}) {
    SCOPED_TRACE(left);
    scene.setExplodeFactor(left);
    app::ExplodeDialog dialog(&scene, window.get());
    EXPECT_EQ(dialog.slider()->value(), slider);
    EXPECT_DOUBLE_EQ(scene.explodeFactor, slider / 100.0);
  }
  // Puts the parts back together, as the last round leaves the factor at 0.
  scene.setExplodeFactor(0);
}

// Basis:1 (grounded) and Block:2 with the mates in the given order: an angle
// at 15°, a flush distance of 4 mm, and mates the study cannot drive.
void mechanism(model::Document& doc, bool flushFirst) {
  // The base's top face lies at z = 0, right under the block, which stands on it in its own
  // coordinates.
  const TopoDS_Shape base = boxShape(-50, -50, -10, 100, 100, 10);
  const TopoDS_Shape block = boxShape(0, 0, 0, 10, 10, 10);
  doc.components = {component(1, QStringLiteral("Basis:1"), base, true),
                    component(2, QStringLiteral("Block:2"), block, false)};
  // Builds a mate between the base as first and the block as second element. The points and
  // normals are given in each part's own coordinates and merely lead to the nearest face: {0, -50,
  // -5} with {0, -1, 0} finds the front side of the base.
  const auto mate = [&](int id, const char* type, const char* value, const gp_Pnt& pa, const gp_Dir& na,
                        const gp_Pnt& pb, const gp_Dir& nb) {
    model::Mate m;
    m.id = id;
    m.type = QString::fromLatin1(type);
    m.value = QString::fromUtf8(value);
    m.a = {1, faceSignature(base, pa, na)};
    m.b = {2, faceSignature(block, pb, nb)};
    m.name = QStringLiteral("%1 %2").arg(model::mateTypes(m.type)).arg(id);
    return m;
  };
  const model::Mate angle = mate(3, "angle", "15", {0, -50, -5}, {0, -1, 0}, {5, 0, 5}, {0, -1, 0});
  const model::Mate flush = mate(4, "flush", "4", {0, 0, 0}, {0, 0, 1}, {5, 5, 10}, {0, 0, 1});
  // The order matters because the study lists mates as the document holds them and takes its
  // initial range from the first.
  doc.mates = flushFirst ? std::vector{flush, angle} : std::vector{angle, flush};
  // From here on come the mates that must not be offered: two of a type without a drivable value,
  // a suppressed angle, and a flush whose value is a name the document does not know.
  doc.mates.push_back(mate(5, "point", "0", {0, 0, 0}, {0, 0, 1}, {5, 5, 0}, {0, 0, -1}));
  doc.mates.push_back(mate(6, "concentric", "0", {0, 0, 0}, {0, 0, 1}, {5, 5, 0}, {0, 0, -1}));
  model::Mate suppressed = mate(7, "angle", "30", {0, -50, -5}, {0, -1, 0}, {5, 0, 5}, {0, -1, 0});
  suppressed.suppressed = true;
  doc.mates.push_back(suppressed);
  doc.mates.push_back(mate(8, "flush", "Hub_unbekannt", {0, 0, 0}, {0, 0, 1}, {5, 5, 10}, {0, 0, 1}));
  // Again the highest id in use, that of the last mate.
  doc.nextId = 8;
}

// Collects the texts and not evaluated numbers, so a restored mate has to carry exactly what was
// written before.
QStringList mateValues(const model::Document& doc) {
  QStringList values;
  for (const model::Mate& mate : doc.mates) values << mate.value;
  return values;
}

TEST(MotionDialog, OffersDrivableMatesWithTheirRanges) {
  auto window = shownWindow();
  for (const bool flushFirst : {false, true}) {
    SCOPED_TRACE(flushFirst ? "flush first" : "angle first");
    load(*window, [flushFirst](model::Document& doc) { mechanism(doc, flushFirst); });
    app::MotionDialog dialog(&window->context(), window.get());
    // Two of the six mates remain. Each item carries the mate's id as its data, so the choice does
    // not hang on the position in the list.
    ASSERT_EQ(dialog.mateBox()->count(), 2);
    EXPECT_EQ(dialog.mateBox()->itemData(0).toInt(), flushFirst ? 4 : 3);
    EXPECT_EQ(dialog.mateBox()->itemData(1).toInt(), flushFirst ? 3 : 4);
    // The range starts at the mate's present value. An angle gets 90 degrees on top, 15 to 105, a
    // distance 20 mm, 4 to 24.
    EXPECT_DOUBLE_EQ(dialog.fromBox()->value(), flushFirst ? 4 : 15);
    EXPECT_DOUBLE_EQ(dialog.toBox()->value(), flushFirst ? 24 : 105);
    EXPECT_EQ(dialog.statusLabel()->text(), QString());
  }
  load(*window, [](model::Document& doc) {
    mechanism(doc, false);
    // Removes the angle and the flush, the first two in this order, so that nothing drivable is
    // left.
    doc.mates.erase(doc.mates.begin(), doc.mates.begin() + 2);
  });
  app::MotionDialog dialog(&window->context(), window.get());
  EXPECT_EQ(dialog.mateBox()->count(), 0);
  EXPECT_EQ(dialog.statusLabel()->text(),
            QStringLiteral("Keine antreibbare Beziehung (Winkel oder Abstand) vorhanden."));
}

TEST(MotionDialog, PlaybackScanAndGif) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  load(*window, [](model::Document& doc) { mechanism(doc, false); });
  const QStringList before = mateValues(controller.document());
  const int entries = controller.entryCount();
  // On the heap because closing deletes it; the QPointer turns null then and lets the test wait
  // for that.
  QPointer<app::MotionDialog> dialog = new app::MotionDialog(&window->context(), window.get());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();

  // 40 steps: the timer walks 0, 25, … 1000 and starts again at 0.
  dialog->stepsBox()->setValue(40);
  dialog->togglePlay();
  EXPECT_EQ(dialog->playButton()->text(), QStringLiteral("■ Anhalten"));
  EXPECT_EQ(dialog->playbackTimer().interval(), 60);
  QList<int> seen;
  // Calls the step by hand instead of waiting for the timer. Of the 42 calls, 40 reach 1000, the
  // next wraps round to 0 and the last shows that the run carries on from there to 25.
  for (int i = 0; i < 42; ++i) {
    dialog->step();
    seen << dialog->positionSlider()->value();
  }
  dialog->togglePlay();
  EXPECT_EQ(dialog->playButton()->text(), QStringLiteral("▶ Abspielen"));
  QList<int> expected;
  for (int v = 25; v <= 1000; v += 25) expected << v;
  expected << 0 << 25;
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(controller.document().mates[0].value, QStringLiteral("17.25"));  // 15 + 90 × 0.025
  // The slider runs from 0 to 1000 over the chosen range, so 500 is the middle: 15 + 90 × 0.5 =
  // 60.
  dialog->positionSlider()->setValue(500);
  EXPECT_EQ(controller.document().mates[0].value, QStringLiteral("60"));

  // A scan of 5 steps evaluates 6 positions, both ends included.
  dialog->stepsBox()->setValue(5);
  QStringList scanned;
  // Notes the value at each change of the document, which makes the scanned positions visible:
  // from 15 to 105 in steps of 18.
  const auto counting = QObject::connect(&controller, &app::DocumentController::changed,
                                         [&] { scanned << controller.document().mates[0].value; });
  dialog->checkRange();
  // Ends the recording before the GIF is made, which drives the same mate again.
  QObject::disconnect(counting);
  EXPECT_EQ(scanned, (QStringList{"15", "33", "51", "69", "87", "105"}));
  EXPECT_FALSE(dialog->statusLabel()->text().isEmpty());

  TempDir dir;
  const QString gif = dir.file(QStringLiteral("lauf.gif"));
  {
    // Answers the file dialog with the given path as long as it exists, and records what was
    // asked.
    FileDialogAnswers files(gif);
    buttonOf(*dialog, QStringLiteral("Video (GIF) …"))->click();
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests[0].caption, QStringLiteral("Bewegung als GIF"));
    EXPECT_TRUE(files.requests[0].dir.endsWith(QStringLiteral("/bewegung.gif")));
  }
  EXPECT_EQ(dialog->statusLabel()->text(), QStringLiteral("Gespeichert: lauf.gif"));
  QImageReader reader(gif, "gif");
  ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
  // Twice the number of steps: 5 give 10 frames here, and 2 give 4 in the run at the end.
  EXPECT_EQ(reader.imageCount(), 10);
  EXPECT_EQ(reader.size(), QSize(640, 480));
  EXPECT_EQ(reader.loopCount(), -1);  // endless
  int frames = 0;
  // read() returns a null image after the last frame. The delay is asked for after each one, as it
  // may differ from frame to frame; 60 ms matches the playback timer.
  for (QImage frame = reader.read(); !frame.isNull(); frame = reader.read()) {
    ++frames;
    EXPECT_EQ(reader.nextImageDelay(), 60);
  }
  EXPECT_EQ(frames, 10);
  saveScreen(*window, *dialog, QStringLiteral("motion-dialog.png"));

  // No undo entry on the way; closing puts every value text back.
  EXPECT_EQ(controller.entryCount(), entries);
  dialog->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, tvk::test::kHangGuardMs));
  // Compares the mates' texts as a whole, so a value left on the driven mate or a change to
  // another one would both show.
  EXPECT_EQ(mateValues(controller.document()), before);
}

TEST(MotionDialog, TemporaryValuesNeverReachAnEntryAndAnotherDocumentEndsIt) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  load(*window, [](model::Document& doc) { mechanism(doc, false); });
  QPointer<app::MotionDialog> dialog = new app::MotionDialog(&window->context(), window.get());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  dialog->positionSlider()->setValue(1000);
  EXPECT_EQ(controller.document().mates[0].value, QStringLiteral("105"));
  // A commit from elsewhere while the study holds the angle at 105. The new entry must contain the
  // rename but the angle's own text, or undo would later bring back a passing position.
  controller.document().components[1].name = QStringLiteral("Klotz:2");
  controller.commit(QStringLiteral("Umbenennen"));
  // Reads the snapshot of the entry just made, not the live document, which the open study may
  // still change.
  const QJsonArray mates =
      controller.entry(controller.index()).snapshot.value(QStringLiteral("mates")).toArray();
  EXPECT_EQ(mates.at(0).toObject().value(QStringLiteral("value")).toString(), QStringLiteral("15"));
  // The next position moves the mechanism again.
  dialog->positionSlider()->setValue(0);
  EXPECT_EQ(controller.document().mates[0].value, QStringLiteral("15"));

  // Choosing another mate puts the first one's text back at once.
  dialog->positionSlider()->setValue(500);
  dialog->mateBox()->setCurrentIndex(1);
  EXPECT_EQ(controller.document().mates[0].value, QStringLiteral("15"));

  // The dialog's mates vanish with the old document, so it has to close by itself.
  controller.newDocument();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, tvk::test::kHangGuardMs));
  EXPECT_TRUE(controller.document().mates.empty());
}

TEST(MotionCollisions, PairsByComponentAndTheReport) {
  model::Document doc;
  doc.components = {component(1, QStringLiteral("Lager:1"), TopoDS_Shape(), true),
                    component(2, QStringLiteral("Welle:2"), TopoDS_Shape(), false),
                    component(3, QStringLiteral("Deckel:7"), TopoDS_Shape(), false)};
  // Fills the evaluated state directly, without a recompute, so the geometry is exactly what is
  // written here. This is why the components above can do without shapes.
  const auto place = [&doc](int id, const TopoDS_Shape& shape) {
    doc.finalState.bodies[id].id = id;
    doc.finalState.bodies[id].shape = shape;
  };
  // Lager and Welle share 2 × 5 × 10 mm; Deckel touches Lager only; the body
  // of a component without record overlaps Welle by 1 mm³; the document's own
  // body overlapping everything takes no part.
  place(model::componentBodyId(1, 0), boxShape(0, 0, 0, 10, 10, 10));
  // Spans x 8 to 18 and y 5 to 15, so it shares x 8 to 10, y 5 to 10 and the full height with
  // Lager: 2 × 5 × 10 = 100 mm³.
  place(model::componentBodyId(2, 0), boxShape(8, 5, 0, 10, 10, 10));
  // Ends at x = 0, where Lager begins. A common face has no volume, so the pair is not reported.
  place(model::componentBodyId(3, 0), boxShape(-10, 0, 0, 10, 10, 10));
  // Lies wholly inside Welle and outside Lager. No component has the id 9, so the report falls
  // back to the bare number, while the others appear by name without the part from the colon on.
  place(model::componentBodyId(9, 0), boxShape(17, 14, 0, 1, 1, 1));
  place(1, boxShape(-100, -100, -100, 300, 300, 300));
  EXPECT_EQ(app::componentCollisions(doc), (QStringList{QStringLiteral("Lager ↔ Welle (100,0 mm³)"),
                                                        QStringLiteral("Welle ↔ 9 (1,0 mm³)")}));

  QStringList lines;
  // Three more than the report prints, so the end must count the rest: 15 - 12 = 3.
  for (int i = 1; i <= 15; ++i) lines << QStringLiteral("Zeile %1").arg(i);
  const QString report = app::collisionReport(lines);
  EXPECT_TRUE(
      report.startsWith(QStringLiteral("<span style='color:#ff6b6b'>Kollisionen bei</span><br>Zeile 1<br>")));
  EXPECT_TRUE(report.endsWith(QStringLiteral("Zeile 12<br>… 3 weitere")));
  // Exactly at the limit there is no closing line: one break follows the heading and eleven
  // separate the twelve lines, 12 in all.
  EXPECT_EQ(app::collisionReport(lines.mid(0, 12)).count(QStringLiteral("<br>")), 12);
  EXPECT_FALSE(app::collisionReport(lines.mid(0, 12)).contains(QStringLiteral("weitere")));
}

TEST(AssemblyMotionRun, MateFromTheCommandThenMotionGifAndASave) {
  TempDir dir;
  const QString path = dir.file(QStringLiteral("baugruppe.tvasm"));
  {
    // Writes the assembly file without the window, so the run below starts from a file on disk.
    // The box feature is cleared, leaving the two components alone.
    model::Document doc;
    plateAndPin(doc, false);
    doc.features.clear();
    QString error;
    ASSERT_TRUE(doc.saveDocument(path, &error)) << error.toStdString();
  }
  auto window = shownWindow();
  ASSERT_TRUE(window->openFile(path));
  app::DocumentController& controller = *window->context().document();
  window->context().viewer()->setStandardView(V3d_Zpos, false);
  window->context().viewer()->fitAll(false);
  QTest::qWait(50);
  // Taken after the file is open, so the count covers just what the commands add.
  const int entries = controller.entryCount();
  // Goes through the registered command, as the menu does, where the panel tests call the window
  // directly.
  window->context().commands().action(QStringLiteral("mate_flush"))->trigger();
  ASSERT_NE(qobject_cast<app::MatePanel*>(window->matePanel()), nullptr);
  clickTopOf(*window, model::componentBodyId(1, 0));
  clickTopOf(*window, model::componentBodyId(2, 0));
  QTest::keyClick(window.get(), Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->matePanel() == nullptr; }, tvk::test::kHangGuardMs));
  ASSERT_EQ(controller.document().mates.size(), 1u);
  EXPECT_EQ(controller.entryCount(), entries + 1);

  window->context().commands().action(QStringLiteral("motion"))->trigger();
  // The command returns at once because the dialog is not modal; it is found as a child of the
  // window.
  QPointer<app::MotionDialog> dialog = window->findChild<app::MotionDialog*>();
  ASSERT_FALSE(dialog.isNull());
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  // The mechanism it moves stays in sight.
  EXPECT_FALSE(dialog->frameGeometry().intersects(app::modelOnScreen(*window->context().viewer())));
  dialog->stepsBox()->setValue(2);
  const QString gif = dir.file(QStringLiteral("bewegung.gif"));
  {
    FileDialogAnswers files(gif);
    buttonOf(*dialog, QStringLiteral("Video (GIF) …"))->click();
  }
  QImageReader reader(gif, "gif");
  EXPECT_EQ(reader.imageCount(), 4);
  EXPECT_FALSE(reader.read().isNull());

  // The flush starts at 0 and its range ends at 20, so 700 of 1000 gives 14. The study stays open
  // at this position for the save that follows.
  dialog->positionSlider()->setValue(700);
  EXPECT_EQ(controller.document().mates[0].value, QStringLiteral("14"));
  ASSERT_TRUE(window->save());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonObject saved = QJsonDocument::fromJson(file.readAll()).object();
  // The file must hold the mate's own 0 and not the 14 in view, although the dialog is still open
  // while saving.
  EXPECT_EQ(saved.value(QStringLiteral("mates"))
                .toArray()
                .at(0)
                .toObject()
                .value(QStringLiteral("value"))
                .toString(),
            QStringLiteral("0"));
  dialog->close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, tvk::test::kHangGuardMs));
  EXPECT_EQ(controller.document().mates[0].value, QStringLiteral("0"));
}

}  // namespace
}  // namespace tvk::test
