// The section and mass properties dialogs and the measure panel, checked
// against figures worked out by hand (second moments of a rectangle,
// volumes and areas of boxes and cylinders) and against the kernel.
#include "app/analysis/MassDialog.h"
#include "app/analysis/MeasurePanel.h"
#include "app/analysis/SectionDialog.h"
#include "app/shell/CommandRegistry.h"
#include "app/shell/DocumentController.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/Viewer.h"
#include "model/Document.h"
#include "tests/support/AnalysisShapes.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <Bnd_Box.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

// Rows of ";"-separated text read as RFC 4180 says: quoted fields may hold
// ";", line breaks and doubled quotes.
std::vector<QStringList> parseCsv(const QString& text) {
  std::vector<QStringList> rows;
  QStringList row;
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
        field += c;
        ++i;
      } else if (c == QLatin1Char('"')) {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == QLatin1Char('"')) {
      quoted = true;
    } else if (c == QLatin1Char(';')) {
      row << field;
      field.clear();
    } else if (c == QLatin1Char('\n')) {
      row << field;
      field.clear();
      rows.push_back(row);
      row.clear();
    } else {
      field += c;
    }
  }
  return rows;
}

QString resultRow(const QString& label, const QString& value) {
  return QStringLiteral("<tr><td style='padding-right:14px;color:#8a97ad'>%1</td><td><b>%2</b></td></tr>")
      .arg(label, value);
}

TEST(SectionDialog, TurnedRectangleAndItsPlanes) {
  auto window = shownWindow();
  {
    // Without a body the plane meets nothing at once.
    app::SectionDialog dialog(window->context(), window.get());
    EXPECT_EQ(dialog.resultLabel->text(),
              QStringLiteral("Die Ebene schneidet keinen Körper – Versatz anpassen."));
  }
  // The roller lies clear of every plane cut here.
  // 20 × 40 turned 30° about Z: Ix, Iy = (I1 + I2)/2 ± (I1 − I2)/2 · cos 60° with
  // I1 = 20·40³/12, I2 = 40·20³/12 (b·h³/12 of a rectangle).
  addImportedBody(*window, tvk::test::turnedAboutZ(tvk::test::boxFromTo(-10, -20, 0, 10, 20, 10), 30),
                  QStringLiteral("Gedreht"));
  const int roller =
      addImportedBody(*window, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(100, 0, 100), gp::DZ()), 5, 10).Shape(),
                      QStringLiteral("Rolle"));
  auto* dialog = new app::SectionDialog(window->context(), window.get());
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  dialog->offsetSpin->setValue(5);
  const QString text = dialog->resultLabel->text();
  const std::pair<const char*, const char*> rows[] = {
      {"Fläche A", "800,00 mm²"},
      {"I<sub>x</sub> / I<sub>y</sub>", "8,67 cm⁴ / 4,67 cm⁴"},
      {"I<sub>xy</sub>", "−3,46 cm⁴"},
      {"Hauptachsen I<sub>1</sub> / I<sub>2</sub>", "10,67 cm⁴ / 2,67 cm⁴ (30,0°)"},
      {"Polares I<sub>p</sub>", "13,33 cm⁴"},
      {"Randabstände e<sub>y</sub> / e<sub>x</sub>", "22,32 / 18,66 mm"}};
  for (const auto& [label, value] : rows)
    EXPECT_TRUE(text.contains(resultRow(QString::fromUtf8(label), QString::fromUtf8(value))))
        << label << "\n"
        << text.toStdString();
  QTest::qWait(200);
  EXPECT_TRUE(grabWidgetImage(dialog).save(screenshotPath(QStringLiteral("section-dialog.png"))));

  // YZ moved by 10 cuts at x = 10: the preview lies in that plane.
  dialog->planeBox->setCurrentIndex(2);
  dialog->offsetSpin->setValue(10);
  const Handle(AIS_InteractiveObject) preview = window->context().scene()->booleanPreview;
  ASSERT_FALSE(preview.IsNull());
  const auto shape = Handle(AIS_Shape)::DownCast(preview);
  ASSERT_FALSE(shape.IsNull());
  Bnd_Box box;
  BRepBndLib::Add(shape->Shape(), box);
  EXPECT_NEAR(box.CornerMin().X(), 10, 1e-3);
  EXPECT_NEAR(box.CornerMax().X(), 10, 1e-3);

  // A cylindrical face is no plane: the text asks, the preview stays.
  selectFaces(*window, roller, holeFaces(bodyShape(*window, roller), 10));
  dialog->planeBox->setCurrentIndex(3);
  EXPECT_EQ(dialog->resultLabel->text(), QStringLiteral("Bitte zuerst eine ebene Fläche auswählen."));
  EXPECT_EQ(window->context().scene()->booleanPreview, preview);

  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window->context().scene()->booleanPreview.IsNull());
}

TEST(SectionDialog, CommandOpensItWithoutBlocking) {
  auto window = shownWindow();
  window->context().commands().action(QStringLiteral("section_props"))->trigger();
  auto* dialog = window->findChild<app::SectionDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(dialog->isModal());
  EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
  dialog->close();
}

// A steel box 10 × 20 × 30 and an aluminium cylinder r 10, h 10.
struct MassBodies {
  app::DocumentController controller;
  int box = 0, roller = 0;

  MassBodies(const QString& rollerMaterial, const QString& rollerName) {
    model::Document& doc = controller.document();
    model::Body a;
    a.name = QStringLiteral("Quader");
    a.shape = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
    model::Body b;
    b.shape = BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(50, 0, 0), gp::DZ()), 10, 10).Shape();
    box = 101;
    roller = 102;
    doc.finalState.bodies[box] = a;
    doc.finalState.bodies[roller] = b;
    model::Appearance light;
    light.material = rollerMaterial;
    light.density = 2.7;
    doc.appearances[roller] = light;
    doc.bodyNames[roller] = rollerName;
  }
};

TEST(MassDialog, RowsTotalsAndTheCopiedList) {
  MassBodies bodies(QString(), QStringLiteral("Halter; links"));
  app::MassDialog dialog(&bodies.controller, nullptr);
  dialog.show();
  auto* table = dialog.findChild<QTableWidget*>();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 2);
  const auto row = [table](int r) {
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c) cells << table->item(r, c)->text();
    return cells;
  };
  // 6 cm³, 2·(200 + 600 + 300) mm², 7,85 g/cm³; π·10²·10 mm³, 2π·10·(10 + 10) mm².
  EXPECT_EQ(row(0).mid(1, 4), QStringList({"Stahl", "6,000", "22,00", "47,10"}));
  EXPECT_EQ(row(0)[5], QStringLiteral("5,00 / 10,00 / 15,00"));
  EXPECT_EQ(row(0)[6], QStringLiteral("10,00 × 20,00 × 30,00"));
  EXPECT_EQ(row(1).mid(0, 5), QStringList({"Halter; links", "–", "3,142", "12,57", "8,48"}));
  EXPECT_EQ(row(1)[5], QStringLiteral("50,00 / 0,00 / 5,00"));
  bool totals = false;
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    totals =
        totals || label->text() == QStringLiteral("<b>Gesamt:</b> 9,142 cm³ · <b>55,58 g</b> (0,056 kg)");
  EXPECT_TRUE(totals);

  QPushButton* copy = nullptr;
  for (QPushButton* button : dialog.findChildren<QPushButton*>())
    if (button->text() == QStringLiteral("Als CSV kopieren")) copy = button;
  ASSERT_NE(copy, nullptr);
  QGuiApplication::clipboard()->clear();
  copy->click();
  EXPECT_TRUE(dialog.isVisible()) << "copying leaves the dialog open";
  const QString first = QGuiApplication::clipboard()->text();
  copy->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), first);
  const std::vector<QStringList> lines = parseCsv(first);
  ASSERT_EQ(lines.size(), 3u) << first.toStdString();
  for (const QStringList& line : lines) EXPECT_EQ(line.size(), 11);
  EXPECT_EQ(lines[0][0], QStringLiteral("Körper"));
  EXPECT_EQ(lines[2][0], QStringLiteral("Halter; links"));
  EXPECT_EQ(lines[2][1], QStringLiteral("–"));
  EXPECT_EQ(lines[1].mid(5), QStringList({"5,000", "10,000", "15,000", "10,000", "20,000", "30,000"}));
  EXPECT_EQ(app::csvField(QStringLiteral("Ein \"Zoll\"\nStück")),
            QStringLiteral("\"Ein \"\"Zoll\"\"\nStück\""));
  QTest::qWait(100);
  EXPECT_TRUE(grabWidgetImage(&dialog).save(screenshotPath(QStringLiteral("mass-dialog.png"))));
}

// Placements of one part share its geometry: each keeps its own centre and,
// turned, its own extents.
TEST(MassDialog, PlacementsOfOnePartKeepTheirOwnCentreAndExtents) {
  app::DocumentController controller;
  model::Document& doc = controller.document();
  const TopoDS_Shape part = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  gp_Trsf shift;
  shift.SetTranslation(gp_Vec(100, 0, 0));
  gp_Trsf turn;
  turn.SetRotation(gp::OZ(), M_PI / 2);
  const std::pair<int, TopoDS_Shape> placed[] = {
      {1, part}, {2, part.Moved(TopLoc_Location(shift))}, {3, part.Moved(TopLoc_Location(turn))}};
  for (const auto& [id, shape] : placed) {
    model::Body body;
    body.shape = shape;
    doc.finalState.bodies[id] = body;
  }
  app::MassDialog dialog(&controller, nullptr);
  auto* table = dialog.findChild<QTableWidget*>();
  ASSERT_EQ(table->rowCount(), 3);
  const std::pair<const char*, const char*> expected[] = {{"5,00 / 10,00 / 15,00", "10,00 × 20,00 × 30,00"},
                                                          {"105,00 / 10,00 / 15,00", "10,00 × 20,00 × 30,00"},
                                                          {"-10,00 / 5,00 / 15,00", "20,00 × 10,00 × 30,00"}};
  for (int r = 0; r < 3; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(table->item(r, 2)->text(), QStringLiteral("6,000"));
    EXPECT_EQ(table->item(r, 5)->text(), QString::fromUtf8(expected[r].first));
    EXPECT_EQ(table->item(r, 6)->text(), QString::fromUtf8(expected[r].second));
  }
}

// A spring of 40 turns, built by its feature: the row shows the volume
// Pappus's theorem gives (wire area × 2π·10 mm per turn; the kernel's
// fixed-order integration gave 6,862 cm³), its mass at 7,85 g/cm³ and a
// centre on the axis at half the helix's 200 mm.
TEST(MassDialog, LongSpringShowsItsWholeVolume) {
  app::DocumentController controller;
  controller.document().addFeature(QStringLiteral("coil"), {{"turns", "40"}}, -1);
  controller.document().recompute();
  ASSERT_EQ(controller.document().finalState.bodies.size(), 1u);
  app::MassDialog dialog(&controller, nullptr);
  auto* table = dialog.findChild<QTableWidget*>();
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rowCount(), 1);
  const QLocale german(QLocale::German);
  const auto number = [&](int column) { return german.toDouble(table->item(0, column)->text()); };
  const double volume = M_PI * 1 * 2 * M_PI * 10 * 40 / 1000;  // cm³
  EXPECT_NEAR(number(2), volume, 5e-3 * volume);
  EXPECT_NEAR(number(4), 7.85 * volume, 5e-3 * 7.85 * volume);
  const QStringList centre = table->item(0, 5)->text().split(QStringLiteral(" / "));
  ASSERT_EQ(centre.size(), 3);
  EXPECT_NEAR(german.toDouble(centre[0]), 0, 0.01);
  EXPECT_NEAR(german.toDouble(centre[1]), 0, 0.01);
  EXPECT_NEAR(german.toDouble(centre[2]), 100, 0.1);
}

TEST(MassDialog, CommandRefusesWithoutBodies) {
  auto window = shownWindow();
  window->context().commands().action(QStringLiteral("mass"))->trigger();
  EXPECT_EQ(toastText(*window), QStringLiteral("Es gibt noch keine Körper"));
}

app::Pick pickOf(const TopoDS_Shape& shape) {
  app::Pick pick;
  pick.kind = 1;
  pick.shape = shape;
  return pick;
}

TopoDS_Shape faceNormalTo(const TopoDS_Shape& body, const gp_Dir& normal) {
  for (const TopoDS_Face& face :
       facesWhere(body, [](const BRepAdaptor_Surface& s) { return s.GetType() == GeomAbs_Plane; })) {
    gp_Dir d;
    if (app::directionOf(face, d) && d.IsEqual(normal, 1e-9)) return face;
  }
  return {};
}

TEST(MeasurePanel, LinesForOneAndTwoElements) {
  const TopoDS_Shape box = BRepPrimAPI_MakeBox(10, 20, 30).Shape();
  const TopoDS_Shape roller = BRepPrimAPI_MakeCylinder(12.5, 10).Shape();
  const TopoDS_Shape ball = BRepPrimAPI_MakeSphere(4).Shape();
  const TopoDS_Shape circle = [] {
    TopTools_IndexedMapOfShape edges;
    TopExp::MapShapes(BRepPrimAPI_MakeCylinder(5, 10).Shape(), TopAbs_EDGE, edges);
    for (int i = 1; i <= edges.Extent(); ++i)
      if (BRepAdaptor_Curve(TopoDS::Edge(edges(i))).GetType() == GeomAbs_Circle) return edges(i);
    return TopoDS_Shape();
  }();
  const TopoDS_Shape top = faceNormalTo(box, gp::DZ());
  const TopoDS_Shape side = faceNormalTo(box, gp::DX());
  const TopoDS_Shape bottom = faceNormalTo(box, -gp::DZ());
  const TopoDS_Shape point = BRepBuilderAPI_MakeVertex(gp_Pnt(1000, -2.5, 0)).Shape();
  const TopoDS_Shape lowPoint = BRepBuilderAPI_MakeVertex(gp_Pnt(-1.5, 0, 2)).Shape();
  struct Case {
    const char* name;
    std::vector<TopoDS_Shape> shapes;
    QStringList lines;
  };
  const std::vector<Case> cases = {
      {"planar face", {top}, {"Fläche: <b>200,00 mm²</b>"}},
      {"cylinder",
       {holeFaces(roller, 25).front()},
       {QStringLiteral("Fläche: <b>%1 mm²</b>")
            .arg(QLocale(QLocale::German).toString(2 * M_PI * 12.5 * 10, 'f', 2)),
        "Zylinder ⌀ <b>25,000 mm</b>"}},
      {"circle r 5", {circle}, {"Länge: <b>31,416 mm</b>", "Kreis ⌀ <b>10,000 mm</b> (R 5,000)"}},
      {"vertex", {point}, {"Punkt: X 1.000,00  Y -2,50  Z 0,00"}},
      {"negative vertex", {lowPoint}, {"Punkt: X -1,50  Y 0,00  Z 2,00"}},
      {"adjacent faces",
       {top, side},
       {"Abstand: <b>0,000 mm</b>", "ΔX 0,00  ΔY 0,00  ΔZ 0,00", "Winkel: <b>90,00°</b>"}},
      {"faces 30 apart",
       {top, bottom, side},
       {"Abstand: <b>30,000 mm</b>", "ΔX 0,00  ΔY 0,00  ΔZ -30,00", "Winkel: <b>180,00°</b>"}},
      {"whole body", {box}, {}},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<app::Pick> picks;
    for (const TopoDS_Shape& s : c.shapes) picks.push_back(pickOf(s));
    EXPECT_EQ(app::measureLines(picks), c.lines);
  }
  const QStringList faceAndVertex = app::measureLines({pickOf(top), pickOf(point)});
  ASSERT_EQ(faceAndVertex.size(), 2);
  EXPECT_TRUE(faceAndVertex[0].startsWith(QStringLiteral("Abstand: <b>")));
  const QStringList sphere =
      app::measureLines({pickOf(facesWhere(ball, [](const BRepAdaptor_Surface&) { return true; }).front())});
  ASSERT_EQ(sphere.size(), 2);
  EXPECT_EQ(sphere[1], QStringLiteral("Kugel ⌀ <b>8,000 mm</b>"));
}

// The panel sits at the view's right edge below what the view draws in its
// top right corner (the view cube and its axis triad with their letters).
TEST(MeasurePanel, LiesBelowTheViewCubeAndItsAxes) {
  auto window = shownWindow();
  app::Viewer* viewer = window->context().viewer();
  const QImage view = viewer->grabFramebuffer();
  ASSERT_FALSE(view.isNull());
  // In an empty view each row is the background gradient, as in the middle.
  const auto drawn = [&view](int x, int y) {
    const QColor a = view.pixelColor(x, y), b = view.pixelColor(view.width() / 3, y);
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 60;
  };
  const qreal ratio = view.devicePixelRatio();
  int lowest = -1;
  for (int y = 0; y < view.height() / 2; ++y)
    for (int x = view.width() - int(240 * ratio); x < view.width(); ++x)
      if (drawn(x, y)) lowest = y;
  ASSERT_GT(lowest, 0) << "no view cube drawn";
  window->showMeasurePanel();
  auto* panel = window->context().viewerArea()->findChild<app::MeasurePanel*>();
  ASSERT_NE(panel, nullptr);
  const QRect place(viewer->mapFrom(panel->parentWidget(), panel->pos()), panel->size());
  EXPECT_GT(place.top(), int(lowest / ratio)) << "over the cube or the triad";
  EXPECT_LE(place.right(), viewer->width() - 1);
}

TEST(MeasurePanel, ShowsTheHintAndThePickedFace) {
  auto window = shownWindow();
  const int id = addImportedBody(*window, BRepPrimAPI_MakeBox(40, 40, 40).Shape(), QStringLiteral("Würfel"));
  window->context().viewer()->fitAll(false);
  window->showMeasurePanel();
  auto* panel = window->context().viewerArea()->findChild<app::MeasurePanel*>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->objectName(), QStringLiteral("Hud"));
  EXPECT_EQ(panel->width(), 300);
  EXPECT_EQ(panel->resultLabel->text(), QStringLiteral("Ein oder zwei Elemente wählen"));
  EXPECT_NE(panel->findChild<QLabel*>(QStringLiteral("GroupLabel")), nullptr);
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("GroupLabel"))->text(), QStringLiteral("MESSEN"));
  selectFaces(*window, id, {TopoDS::Face(faceNormalTo(bodyShape(*window, id), gp::DZ()))});
  Q_EMIT window->context().viewer()->selectionChanged();
  EXPECT_EQ(panel->resultLabel->text(), QStringLiteral("Fläche: <b>1.600,00 mm²</b>"));
  QTest::qWait(300);
  EXPECT_TRUE(grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("measure-panel.png"))));
}

}  // namespace
}  // namespace tvk::test
