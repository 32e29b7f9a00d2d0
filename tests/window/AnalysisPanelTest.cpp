// The analysis panel on the shown window: its rows per mode, the legend's
// place, the results it writes for bodies whose figures are known by hand,
// how it fails, and the command-line run that photographs the print check.
#include "app/analysis/AnalysisPanelWidget.h"
#include "app/dialogs/DialogPlacement.h"
#include "app/shell/ActiveTools.h"
#include "app/shell/CommandRegistry.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/SimLegend.h"
#include "model/ComponentLoader.h"
#include "model/Document.h"
#include "model/LongWork.h"
#include "tests/app/TarvikProcess.h"
#include "tests/support/AnalysisShapes.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/TestSupport.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <AIS_Triangulation.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_HArray1OfInteger.hxx>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using app::AnalysisPanelWidget;

// Null when the call returns nothing or a panel of another type, so callers assert on the result
// before using it. The mode is the row index of the panel's mode box: 0 wall thickness, 1 draft, 2
// distance, 3 comparison, 4 print check.
AnalysisPanelWidget* openAnalysis(app::MainWindow& window, int mode) {
  return qobject_cast<AnalysisPanelWidget*>(window.openAnalysisPanel(mode));
}

// Keeps the order of the box, so comparing the list also pins the indices that setMode and
// openAnalysis work with.
QStringList itemTexts(const QComboBox* box) {
  QStringList texts;
  for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
  return texts;
}

// The first number after the marker in the rich text, German decimal comma.
double numberAfter(const QString& text, const QString& marker) {
  // A missing marker or number gives NaN, which fails both EXPECT_NEAR and EXPECT_GT, so a result
  // line that has vanished cannot pass as a zero.
  const qsizetype at = text.indexOf(marker);
  if (at < 0) return NAN;
  // Takes the typographic minus, not the ASCII hyphen, and knows no thousands separator: "1.234,5"
  // would be read as 1.
  static const QRegularExpression number(QStringLiteral("−?[0-9]+(,[0-9]+)?"));
  // The search starts behind the marker, so digits within it, as in "Unter 2,50 mm:", are not
  // picked up. It is not anchored there, though: in "<span style='font-size:16px'>15,000 mm" it
  // would find the 16 first.
  const QRegularExpressionMatch m = number.match(text, at + marker.size());
  if (!m.hasMatch()) return NAN;
  return m.captured()
      .replace(QStringLiteral("−"), QStringLiteral("-"))
      .replace(QLatin1Char(','), QLatin1Char('.'))
      .toDouble();
}

// The part file of one imported body, as the comparison reads it.
QString savePart(const QTemporaryDir& folder, const QString& name, const TopoDS_Shape& shape) {
  // Builds a document with a single import feature that carries the shape as a blob, and saves it
  // through the model's own writer. The file lies in the caller's temporary folder and goes with
  // it, so that folder must outlive each use of the path.
  model::Document document;
  document.addFeature(
      QStringLiteral("import"),
      QJsonObject{{"file", name}, {"brep", io::shapeToBlob(shape)}, {"names", QJsonArray{name}}}, -1);
  const QString path = folder.filePath(name + QStringLiteral(".tvpart"));
  // EXPECT rather than ASSERT, since ASSERT needs a function returning void. After a failed save
  // the path is still returned and the test runs on.
  EXPECT_TRUE(document.saveDocument(path));
  return path;
}

TEST(AnalysisPanel, RowsFollowTheModeAndTheSelection) {
  auto window = shownWindow();
  addImportedBody(*window, tvk::test::boxFromTo(0, 0, 0, 10, 10, 10), QStringLiteral("Erster"));
  const int second =
      addImportedBody(*window, tvk::test::boxFromTo(30, 0, 0, 40, 10, 10), QStringLiteral("Zweiter"));
  // The predicate accepts every face, so the whole second body is selected before the panel opens.
  // That is what the body box has to pick up below.
  selectFaces(*window, second,
              facesWhere(bodyShape(*window, second), [](const BRepAdaptor_Surface&) { return true; }));
  // Goes through the registered command instead of openAnalysisPanel, so the way from the command
  // to the panel and its mode 4 is tested too.
  window->context().commands().action(QStringLiteral("printcheck"))->trigger();
  auto* panel = qobject_cast<AnalysisPanelWidget*>(window->context().analysisPanel());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->objectName(), QStringLiteral("CommandPanel"));
  EXPECT_EQ(panel->width(), 340);
  EXPECT_EQ(panel->findChild<QLabel*>(QStringLiteral("PanelHeading"))->text(), QStringLiteral("Analyse"));
  EXPECT_EQ(itemTexts(panel->modeBox),
            QStringList({"Wandstärke", "Entformbarkeit (Formschräge)", "Abstand zwischen Körpern",
                         "Versionsvergleich", "3D-Druck-Prüfung"}));
  EXPECT_EQ(itemTexts(panel->directionBox), QStringList({"+Z (nach oben)", "−Z", "+X", "−X", "+Y", "−Y"}));
  EXPECT_EQ(panel->bodyBox->currentData().toInt(), second) << "the selected face's body";
  EXPECT_EQ(panel->secondBodyBox->currentIndex(), 1);
  EXPECT_EQ(panel->modeBox->currentIndex(), 4);
  EXPECT_EQ(panel->limitLabel->text(), QStringLiteral("Überhang ohne Stützen bis"));
  EXPECT_EQ(panel->directionLabel->text(), QStringLiteral("Aufbaurichtung"));

  // The limit follows the mode chosen; modes without a limit leave it.
  struct Step {
    int mode;
    double limit;
    bool limitRow, directionRow, secondRow, compareRow;
  };
  // 7 is the default of none of the modes below, so the 1,5 after the first step must come from
  // the mode change. Modes 2 and 3 then still show that 1,5 because they leave the limit alone,
  // and mode 1 sets 1. The expected values therefore depend on the order of the steps.
  panel->limitSpin->setValue(7);
  for (const Step& s : {Step{0, 1.5, true, false, false, false}, Step{2, 1.5, false, false, true, false},
                        Step{3, 1.5, false, false, false, true}, Step{1, 1, true, true, false, false}}) {
    SCOPED_TRACE(s.mode);
    panel->setMode(s.mode);
    EXPECT_DOUBLE_EQ(panel->limitSpin->value(), s.limit);
    EXPECT_EQ(panel->form->isRowVisible(panel->limitSpin), s.limitRow);
    EXPECT_EQ(panel->form->isRowVisible(panel->directionBox), s.directionRow);
    EXPECT_EQ(panel->form->isRowVisible(panel->secondBodyBox), s.secondRow);
    EXPECT_EQ(panel->form->isRowVisible(panel->compareRow), s.compareRow);
  }

  // Another side panel takes its place; Escape closes a new one.
  QPointer<AnalysisPanelWidget> gone = panel;
  // The QPointer turns null only when the panel is really destroyed, not merely hidden. Waiting
  // runs the event loop, so a deferred deletion can take place.
  window->openCamPanel();
  EXPECT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, tvk::test::kHangGuardMs));
  EXPECT_EQ(window->context().analysisPanel(), nullptr);
  QPointer<AnalysisPanelWidget> next = openAnalysis(*window, 0);
  ASSERT_FALSE(next.isNull());
  // The key goes to the window, not to the panel, so Escape has to work without the panel being
  // addressed.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return next.isNull(); }, tvk::test::kHangGuardMs));
}

TEST(AnalysisPanel, LegendKeepsToTheRightEdgeOfTheView) {
  auto window = shownWindow();
  addImportedBody(*window, tvk::test::boxFromTo(0, 0, 0, 10, 10, 10), QStringLiteral("Block"));
  // The three heights meet both bounds and the range between. At 200 px only 120 are left above
  // the strip, so the minimum of 140 holds. At 300 px the legend fills 300 − 80 − 8 = 212. At 500
  // px the maximum of 250 holds and the legend sits on the strip: 500 − 80 − 250 = 170.
  struct Case {
    int height, legendHeight, y;
  };
  // Between the top and the view bar's strip (80 px), 140 to 250 px high;
  // no view cube in this bare parent.
  for (const Case& c : {Case{200, 140, 8}, Case{300, 212, 8}, Case{500, 250, 170}}) {
    SCOPED_TRACE(c.height);
    QWidget view;
    view.resize(800, c.height);
    // Declared after its parent so that it is destroyed first; the other way round the parent
    // would delete a child that lives on the stack.
    AnalysisPanelWidget panel(window->context(), &view);
    panel.placeInViewer();
    EXPECT_EQ(panel.legend->height(), c.legendHeight);
    EXPECT_EQ(panel.legend->width(), 185);
    EXPECT_EQ(panel.legend->pos(), QPoint(800 - 185 - 16, c.y));
  }
}

// On a small window, with the result and its legend shown: fitting frames the
// whole model between the panel, the legend and the view bar, and the view
// bar (with "Alles zeigen") moves out from under the panel.
TEST(AnalysisPanel, FitFramesTheModelInThePartOfTheViewLeftFree) {
  auto window = shownWindow();
  window->resize(1280, 720);
  addImportedBody(*window, tvk::test::tube(20, 18, 10), QStringLiteral("Rohr"));
  AnalysisPanelWidget* panel = openAnalysis(*window, 0);
  ASSERT_NE(panel, nullptr);
  panel->evaluate();
  ASSERT_TRUE(panel->legend->isVisible());
  app::Viewer* viewer = window->context().viewer();
  // The resize reaches the viewer through the event loop. Laying out or fitting before it has its
  // size would measure the wrong view.
  QTRY_VERIFY_WITH_TIMEOUT(viewer->width() > 900 && viewer->height() > 400, 5000);
  // The overlays take their places before the fit, because the checks below hold the model's frame
  // against the panel, the legend and the bar.
  window->layoutOverlays();
  viewer->fitAll(false);

  // The widgets may have different parents, so their own coordinates do not compare; all are
  // brought to global ones.
  const auto global = [](const QWidget* widget) {
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
  };
  const QRect model = app::modelOnScreen(*viewer), beside = global(panel), legend = global(panel->legend),
              bar = global(window->context().floatingBar());
  ASSERT_FALSE(model.isEmpty());
  EXPECT_GT(model.left(), beside.right()) << "under the panel";
  EXPECT_LT(model.right(), legend.left()) << "under the legend";
  EXPECT_LT(model.bottom(), bar.top()) << "under the view bar";
  // Without a lower bound, a model shrunk to a dot would pass all the edge checks above.
  EXPECT_GT(model.width(), (legend.left() - beside.right()) / 2) << "fitted, not shrunk";
  EXPECT_FALSE(bar.intersects(beside)) << "the view bar lies under the panel";

  EXPECT_TRUE(grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("analysis-fit-small.png"))));

  // Closed, the panel gives the bar its middle place back.
  window->context().tools().remove(QStringLiteral("analysis"));
  const QWidget* area = window->context().viewerArea();
  // One pixel of slack, since the centre and half the width are both whole numbers.
  QTRY_VERIFY_WITH_TIMEOUT(
      std::abs(window->context().floatingBar()->geometry().center().x() - area->width() / 2) <= 1, 2000);
}

// Wall thickness of a tube of 2 mm wall: the share below 2,5 mm is the
// cylinders' share of the whole surface, which the kernel measures.
TEST(AnalysisPanel, WallThicknessOfATube) {
  auto window = shownWindow();
  const TopoDS_Shape tube = tvk::test::tube(20, 18, 10);
  addImportedBody(*window, tube, QStringLiteral("Rohr"));
  AnalysisPanelWidget* panel = openAnalysis(*window, 0);
  ASSERT_NE(panel, nullptr);
  // The limit lies between the 2 mm wall and the tube's height, so the cylinder faces count as too
  // thin and the flat rings do not. With radii 20 and 18 and height 10, the cylinders have 760π of
  // 912π mm², about 83,3 %.
  panel->limitSpin->setValue(2.5);
  panel->evaluate();
  const QString text = panel->resultLabel->text();
  EXPECT_NEAR(numberAfter(text, QStringLiteral("<b>Dünnste Stelle:</b>")), 2, 0.02) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("<b>Unter 2,50 mm:</b>"))) << text.toStdString();
  // Mass() of surface properties is the area in mm², as no density is set.
  double cylinders = 0, all = 0;
  for (const TopoDS_Face& face : facesWhere(tube, [](const BRepAdaptor_Surface&) { return true; })) {
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    all += props.Mass();
    if (BRepAdaptor_Surface(face).GetType() == GeomAbs_Cylinder) cylinders += props.Mass();
  }
  EXPECT_NEAR(numberAfter(text, QStringLiteral("<b>Unter 2,50 mm:</b>")), 100 * cylinders / all, 0.5);
  EXPECT_TRUE(panel->legend->isVisible());
  EXPECT_TRUE(window->context().scene()->modelHidden);
  ASSERT_EQ(panel->overlay.objects().size(), 1u);

  // The legend runs from 7,5 mm (blue, top) down to 0 (red, bottom).
  const QImage legend = panel->legend->grab().toImage();
  // Searches the rows from y0 up to but not including y1 and stops at the first pixel that fits.
  const auto hasColour = [&legend](int y0, int y1, auto wanted) {
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < legend.width(); ++x)
        if (wanted(legend.pixelColor(x, y))) return true;
    return false;
  };
  // The channel must be at least twice as strong as both others, so white or grey lettering and
  // mixed colours such as yellow do not count.
  const auto red = [](const QColor& c) {
    return c.red() > 150 && c.red() > 2 * c.green() && c.red() > 2 * c.blue();
  };
  const auto blue = [](const QColor& c) {
    return c.blue() > 150 && c.blue() > 2 * c.red() && c.blue() > 2 * c.green();
  };
  // The limit of 2,5 is a third of the 7,5 at the top, so on an even scale red belongs to the
  // lowest third and must be absent from the top one.
  const int h = legend.height();
  EXPECT_TRUE(hasColour(h * 2 / 3, h, red));
  EXPECT_FALSE(hasColour(0, h / 3, red));
  EXPECT_TRUE(hasColour(0, h / 2, blue));

  window->context().viewer()->fitAll(false);
  window->layoutOverlays();
  // Gives the view time to draw before the picture is taken. The check after it covers only the
  // saving, not what the picture shows.
  QTest::qWait(300);
  EXPECT_TRUE(grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("analysis-wall.png"))));
}

TEST(AnalysisPanel, DraftAndPrintCheckOfTheCShape) {
  auto window = shownWindow();
  addImportedBody(*window, tvk::test::cShape(), QStringLiteral("C-Form"));
  AnalysisPanelWidget* panel = openAnalysis(*window, 1);
  ASSERT_NE(panel, nullptr);
  panel->directionBox->setCurrentIndex(0);
  panel->limitSpin->setValue(1);
  panel->evaluate();
  const QString draft = panel->resultLabel->text();
  EXPECT_GT(numberAfter(draft, QStringLiteral("<b>Hinterschnitt:</b>")), 0) << draft.toStdString();
  EXPECT_FALSE(panel->legend->isVisible());
  ASSERT_EQ(panel->overlay.objects().size(), 1u);
  const auto mesh = Handle(AIS_Triangulation)::DownCast(panel->overlay.objects().front());
  ASSERT_FALSE(mesh.IsNull());
  // The colour is packed with red in the lowest byte, then green, blue and a full alpha on top:
  // 0xFF2832DC. The cast is needed because the colour array holds signed integers.
  const Standard_Integer undercut = Standard_Integer(0xFF000000u | 40u << 16 | 50u << 8 | 220u);
  bool coloured = false;
  // One undercut entry is enough; how many there are depends on the meshing.
  for (Standard_Integer c : mesh->GetColors()->Array1()) coloured = coloured || c == undercut;
  EXPECT_TRUE(coloured) << "undercut triangles in (220, 50, 40)";

  panel->setMode(4);
  EXPECT_TRUE(panel->overlay.objects().empty()) << "a mode change clears the view";
  EXPECT_FALSE(window->context().scene()->modelHidden);
  panel->evaluate();
  const QString print = panel->resultLabel->text();
  for (const char* part :
       {"<b>Stützfläche:</b> 8,0 cm² · <b>Auflage:</b> 10,0 cm²", "<b>Bauhöhe:</b> 40,0 mm",
        "<b>Tipp:</b> Aufbaurichtung +X braucht nur 0,0 cm² Stützen"})
    EXPECT_TRUE(print.contains(QString::fromUtf8(part))) << part << "\n" << print.toStdString();
  EXPECT_FALSE(panel->legend->isVisible());

  // The user stops the check: it says so, and the model stays in view.
  panel->engines.print = [](const TopoDS_Shape&, const gp_Dir&, double, double) {
    model::LongWorkScope user([](const QString&, int) { return false; });
    EXPECT_FALSE(model::longWorkGoesOn(QStringLiteral("Analyse läuft …"), 10));
    return model::PrintCheckResult();
  };
  panel->evaluate();
  EXPECT_EQ(panel->resultLabel->text(), QStringLiteral("Auswertung abgebrochen."));
  EXPECT_FALSE(window->context().scene()->modelHidden);

  // An empty field, a kernel failure: the panel says so and the cursor is back.
  panel->engines.print = [](const TopoDS_Shape&, const gp_Dir&, double, double) {
    return model::PrintCheckResult();
  };
  // The same empty result as in the stopped run, but with no stop reported, must lead to a
  // different message. The panel therefore may not judge by the result alone.
  panel->evaluate();
  EXPECT_EQ(panel->resultLabel->text(), QStringLiteral("Keine Auswertung möglich."));
  // The return type has to be written out: a body that only throws would be deduced as void. The
  // angle brackets in the message show that it is escaped before it goes into the rich text.
  panel->engines.print = [](const TopoDS_Shape&, const gp_Dir&, double, double) -> model::PrintCheckResult {
    throw Standard_Failure("Netz <kaputt>");
  };
  panel->evaluate();
  EXPECT_EQ(
      panel->resultLabel->text(),
      QStringLiteral("<span style='color:#ff6b6b'>Auswertung fehlgeschlagen: Netz &lt;kaputt&gt;</span>"));
  // The wait cursor has to be taken back on the exception's path as well, or it would stay for the
  // whole application.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(panel->overlay.objects().empty());
  EXPECT_FALSE(window->context().scene()->modelHidden);
}

TEST(AnalysisPanel, DistanceBetweenBoxes) {
  auto window = shownWindow();
  // The gap to the right box is 25 − 10 = 15 mm, while the touching one shares the face at x = 10.
  // The first body box is never set here, so the cases rely on it standing at this body.
  const int left =
      addImportedBody(*window, tvk::test::boxFromTo(0, 0, 0, 10, 10, 10), QStringLiteral("Links"));
  const int apart =
      addImportedBody(*window, tvk::test::boxFromTo(25, 0, 0, 35, 10, 10), QStringLiteral("Rechts"));
  const int touching =
      addImportedBody(*window, tvk::test::boxFromTo(10, 0, 0, 20, 10, 10), QStringLiteral("Dran"));
  AnalysisPanelWidget* panel = openAnalysis(*window, 2);
  ASSERT_NE(panel, nullptr);
  // Lines is the number of overlay objects: one for a real gap, none where the bodies touch or are
  // the same.
  struct Case {
    int second;
    const char* text;
    std::size_t lines;
  };
  for (const Case& c :
       {Case{apart, "<b>Kleinster Abstand:</b> <span style='font-size:16px'>15,000 mm</span>", 1},
        Case{touching, "<b style='color:#ff6b6b'>Die Körper berühren oder durchdringen sich.</b>", 0},
        Case{left, "Zwei verschiedene Körper wählen.", 0}}) {
    SCOPED_TRACE(c.text);
    // Looks the body up by its id, so the order of the entries does not matter.
    panel->secondBodyBox->setCurrentIndex(panel->secondBodyBox->findData(c.second));
    panel->evaluate();
    EXPECT_TRUE(panel->resultLabel->text().startsWith(QString::fromUtf8(c.text)))
        << panel->resultLabel->text().toStdString();
    EXPECT_EQ(panel->overlay.objects().size(), c.lines);
    EXPECT_FALSE(window->context().scene()->modelHidden);
  }
  // Evaluated again because the last case left only a prompt. Between two parallel faces the
  // nearest points are not unique: y and z may lie anywhere from 0 to 10, so only the x values are
  // checked.
  panel->secondBodyBox->setCurrentIndex(panel->secondBodyBox->findData(apart));
  panel->evaluate();
  EXPECT_TRUE(panel->resultLabel->text().contains(QStringLiteral("zwischen (10,00 | ")));
  EXPECT_TRUE(panel->resultLabel->text().contains(QStringLiteral(") und (25,00 | ")));
}

TEST(AnalysisPanel, ComparisonWithTheFileOfAnOlderVersion) {
  QTemporaryDir folder;
  const TopoDS_Shape box = tvk::test::boxFromTo(0, 0, 0, 100, 50, 20);
  const QString older = savePart(folder, QStringLiteral("alt"), box);
  auto window = shownWindow();
  // The cylinder runs from z = −1 to 21 and sticks out of the box by 1 mm at both ends, so no
  // faces coincide in the cut and the hole goes right through.
  const TopoDS_Shape drilled =
      BRepAlgoAPI_Cut(box, BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(50, 25, -1), gp::DZ()), 5, 22).Shape())
          .Shape();
  addImportedBody(*window, drilled, QStringLiteral("Gebohrt"));
  AnalysisPanelWidget* panel = openAnalysis(*window, 3);
  ASSERT_NE(panel, nullptr);

  const QString missing = folder.filePath(QStringLiteral("fehlt <a>.tvpart"));
  QString readerText;
  // The expected wording is fetched from the loader itself, so the test does not depend on it.
  // Were it empty, the comparison below would be satisfied by the bare prefix.
  model::loadComponent(missing, &readerText);
  ASSERT_FALSE(readerText.isEmpty());
  struct Case {
    QString path, text;
  };
  for (const Case& c :
       {Case{QStringLiteral("  "), QStringLiteral("Datei der älteren Version wählen.")},
        Case{missing, QStringLiteral("Datei konnte nicht gelesen werden: ") + readerText.toHtmlEscaped()}}) {
    // A path of blanks counts as no file chosen, not as a file that cannot be read.
    panel->setCompareFile(c.path);
    panel->evaluate();
    EXPECT_EQ(panel->resultLabel->text(), c.text);
  }

  // Drilling only takes material away, so nothing is added: 100000 − 1570,8 = 98429,2 mm³, and
  // 1570,8 / 100000 gives the 1,57 %.
  panel->setCompareFile(older);
  panel->evaluate();
  const QString text = panel->resultLabel->text();
  // The hole: π · 5² · 20 = 1570,8 mm³ of 100 · 50 · 20.
  for (const char* part : {"hinzugekommen: <b>0,0 mm³</b>", "weggefallen: <b>1570,8 mm³</b>",
                           "Volumen jetzt 98429,2 mm³, vorher 100000,0 mm³ (−1,57 %)"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
  EXPECT_TRUE(window->context().scene()->modelHidden);
  // A copy, not a reference: the handles keep the objects alive after the overlay is emptied, so
  // the viewer can still be asked about them at the end.
  const std::vector<Handle(AIS_InteractiveObject)> shown = panel->overlay.objects();
  EXPECT_GE(shown.size(), 2u);
  for (const auto& object : shown) EXPECT_TRUE(window->context().viewer()->context->IsDisplayed(object));
  window->context().viewer()->fitAll(false);
  QTest::qWait(300);
  EXPECT_TRUE(grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("analysis-compare.png"))));

  // Closing brings the model back and takes the solids away.
  window->context().tools().remove(QStringLiteral("analysis"));
  // Uses the panel after its tool has been removed, which holds only as long as that call does not
  // delete it at once.
  Q_EMIT panel->closed();
  EXPECT_FALSE(window->context().scene()->modelHidden);
  for (const auto& object : shown) EXPECT_FALSE(window->context().viewer()->context->IsDisplayed(object));
}

// The program run from outside: the print check photographed, the compare
// file handed on, and an empty document refused.
TEST(AnalysisPanel, CommandLineRunPhotographsThePrintCheck) {
  QTemporaryDir home;
  const QString part = savePart(home, QStringLiteral("c-form"), tvk::test::cShape());
  const QString png = screenshotPath(QStringLiteral("analysis-print.png"));
  // A picture left by an earlier run would otherwise pass for the new one.
  QFile::remove(png);
  const TarvikRun run =
      runWithWindow(home.path(), {part, QStringLiteral("--analysis"), QStringLiteral("print:") + png});
  EXPECT_EQ(run.code, 0) << run.err.toStdString();
  const QImage image(png);
  ASSERT_FALSE(image.isNull());
  // The body in the check's green, which nothing else of the window shows
  // in such an amount.
  int green = 0;
  // Every second pixel in both directions, a quarter of them all, is enough for an area this
  // large.
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const QColor c = image.pixelColor(x, y);
      // The margins keep out greys and whites: (80, 200, 120) counts, (200, 200, 200) does not.
      if (c.green() > c.red() + 60 && c.green() > c.blue() + 20) ++green;
    }
  // Divided by 4 for the pixels sampled and by 20 for a share of 5 %. An image of 1280 × 720 has
  // 230400 samples and needs more than 11520 green ones.
  EXPECT_GT(green, image.width() * image.height() / 4 / 20);

  // No part file is passed this time, so there is nothing to check and the program has to end with
  // code 2 instead of 0.
  const TarvikRun empty = runWithWindow(
      home.path(), {QStringLiteral("--analysis"), QStringLiteral("print:") + home.filePath("x.png")});
  EXPECT_EQ(empty.code, 2) << empty.err.toStdString();
}

}  // namespace
}  // namespace tvk::test
