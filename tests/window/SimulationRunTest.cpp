// Runs of the simulation panel on a worker (the injected runner answers with
// synthetic results) and the result display: the status texts, cancelling,
// closing the panel during a run, the work folders, the result fields, the
// summary with its safety verdict, the coloured mesh and the legend's place.
#include "app/platform/Platform.h"
#include "app/shell/DocumentController.h"
#include "app/simulation/ResultDisplay.h"
#include "app/view/ColorRamp.h"
#include "app/view/GrabWidgetImage.h"
#include "app/view/SimLegend.h"
#include "model/Document.h"
#include "tests/support/HangGuard.h"
#include "tests/support/ModalAnswer.h"
#include "tests/window/CamFixtures.h"
#include "tests/window/SimulationFixtures.h"
#include "tests/window/WindowFixtures.h"

#include <AIS_Triangulation.hxx>
#include <Poly_Triangulation.hxx>
#include <TColStd_HArray1OfInteger.hxx>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tvk::test {
namespace {

using app::SimulationPanelWidget;

// Qt destroys an object handed to deleteLater only when control returns to the event loop. This
// delivers those pending deletions at once for all objects, so a closed panel is really gone
// before the next check.
void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A box with a support on its first face, ready to run.
SimulationPanelWidget* readyPanel(app::MainWindow& window, FakeRuns& runs, int type = sim::Study::Static) {
  // The static case adds no study and runs with the one the new panel already has; another type
  // gets its own study first, so that the support below is added to that one. A null return means
  // that no panel opened, and callers must check for it.
  const int body = addBox(window, 0, 0, 40);
  SimulationPanelWidget* panel = simulationPanel(window, &runs);
  if (!panel) return nullptr;
  if (type != sim::Study::Static) panel->newStudy(type);
  const TopoDS_Face face =
      facesWhere(bodyShape(window, body), [](const BRepAdaptor_Surface&) { return true; }).front();
  panel->addLoadJson(QJsonObject{{"kind", 0}, {"faces", QJsonArray{model::Document::faceRef(body, face)}}});
  return panel;
}

QStringList comboTexts(const QComboBox& combo) {
  QStringList texts;
  for (int i = 0; i < combo.count(); ++i) texts << combo.itemText(i);
  return texts;
}

// Reads the data behind the entries instead of their visible text, so the field checks compare
// stable keys in the order of the list.
QStringList comboKeys(const QComboBox& combo) {
  QStringList keys;
  for (int i = 0; i < combo.count(); ++i) keys << combo.itemData(i).toString();
  return keys;
}

// One panel and one runner go through all phases in turn, so counters, recorded folders and spy
// entries carry over. Each phase either clears them or compares with a value taken at its start.
TEST(SimulationRun, FailuresCancelAndClosingDuringARun) {
  auto window = shownWindow();
  FakeRuns runs;
  SimulationPanelWidget* panel = readyPanel(*window, runs);
  ASSERT_NE(panel, nullptr);
  QSignalSpy finished(panel, &app::SimulationPanel::finishedRun);

  // A failed run: its message in red, line breaks kept, the text escaped.
  runs.answer = [](const sim::Study&) {
    // Only the message is filled in; the rest keeps its defaults, and the panel has to take such a
    // result for a failure.
    sim::Result r;
    r.message = QStringLiteral("Zeile 1\nZeile <2>");
    return r;
  };
  panel->runStudy();
  // runStudy returns while the worker is still busy, so the running state must be checked before
  // runEnds waits for the end.
  EXPECT_TRUE(panel->isRunning());
  EXPECT_FALSE(panel->runButton->isEnabled());
  ASSERT_TRUE(runEnds(*panel));
  // The escaping has to come before the line breaks are turned into tags: the other way round the
  // inserted <br> would be escaped as well and show up as text.
  EXPECT_EQ(panel->statusLabel->text(),
            QStringLiteral("<span style='color:#ff6b6b'>Zeile 1<br>Zeile &lt;2&gt;</span>"));
  ASSERT_EQ(finished.size(), 1);
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  EXPECT_TRUE(panel->runButton->isEnabled());
  EXPECT_TRUE(panel->cancelButton->isHidden());

  // A runner that throws still ends the run.
  runs.answer = [](const sim::Study&) -> sim::Result { throw std::runtime_error("Speicher voll"); };
  panel->runStudy();
  ASSERT_TRUE(runEnds(*panel));
  EXPECT_EQ(panel->statusLabel->text(),
            QStringLiteral("<span style='color:#ff6b6b'>Berechnung fehlgeschlagen: Speicher voll</span>"));
  EXPECT_TRUE(panel->runButton->isEnabled());

  // Held runs: a second start is ignored, progress arrives in order, and a
  // cancel returns at once and drops the late result.
  runs.answer = [](const sim::Study& s) { return syntheticResult(s.type); };
  runs.progressTexts = {QStringLiteral("Vernetzen …"), QStringLiteral("Rechnen: 10 Knoten …")};
  // A held run does not answer by itself, which keeps it open long enough for the second start and
  // the cancel.
  runs.hold = true;
  // The runner has already counted the two runs above, so the check below is made relative to this
  // value.
  const int started = runs.started;
  panel->runStudy();
  panel->runStudy();
  EXPECT_TRUE(panel->cancelButton->isVisible());
  // The label shows one text at a time, so seeing the last one means the earlier text has been
  // passed. It also proves that the worker has entered the runner, without which the start count
  // below could be read too early.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return panel->statusLabel->text() == QStringLiteral("Rechnen: 10 Knoten …"); }, 5000));
  EXPECT_EQ(runs.started, started + 1);
  finished.clear();
  panel->cancelButton->click();
  // Checked without any waiting: the cancel must free the panel at once, even though the worker
  // may still be on its way out.
  EXPECT_FALSE(panel->isRunning());
  EXPECT_EQ(panel->statusLabel->text(), QStringLiteral("Abgebrochen"));
  ASSERT_EQ(finished.size(), 1);
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  EXPECT_TRUE(QTest::qWaitFor([&] { return app::studyRunsActive() == 0; }, tvk::test::kHangGuardMs))
      << "the flag ends the run";
  // The worker has ended, but something it posted could still be queued. Turning the event loop
  // for a moment gives a late result the chance to arrive; without this the three checks below
  // would pass too easily.
  QTest::qWait(50);
  EXPECT_EQ(panel->statusLabel->text(), QStringLiteral("Abgebrochen"));
  EXPECT_EQ(panel->lastResult(), nullptr);
  EXPECT_EQ(finished.size(), 1);

  // Two runs, two folders below "simulation"; the finished one is gone.
  runs.hold = false;
  // The earlier runs left their folders in the list, and the checks below rely on indices 0 and 1
  // being these two runs.
  runs.folders.clear();
  panel->runStudy();
  ASSERT_TRUE(runEnds(*panel));
  panel->runStudy();
  ASSERT_TRUE(runEnds(*panel));
  ASSERT_EQ(runs.folders.size(), 2u);
  EXPECT_NE(runs.folders[0], runs.folders[1]);
  const QString base = QDir(app::platform::scratchFolder()).absoluteFilePath(QStringLiteral("simulation"));
  // For a folder, absolutePath names its parent, so this checks that each work folder lies
  // directly below the base.
  for (const QString& folder : runs.folders) EXPECT_EQ(QFileInfo(folder).absolutePath(), base);
  // A folder outlives its own run and is gone once the next run has been made: the first no longer
  // exists, the last one still does.
  EXPECT_FALSE(QFileInfo::exists(runs.folders[0]));
  EXPECT_TRUE(QFileInfo::exists(runs.folders[1]));

  // The panel closed during a run: the run ends, nothing is posted to it.
  runs.hold = true;
  panel->runStudy();
  // Waits until the runner has been entered and not yet left, which is one start more than ends.
  // Closing earlier might only meet a worker that has not reached the runner.
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return app::studyRunsActive() == 1 && runs.started == runs.ended + 1; }, 5000));
  Q_EMIT panel->closed();
  // Destroys the panel, so the pointer must not be used from here on; the remaining checks go
  // through the window and the global run count.
  settle();
  EXPECT_EQ(window->context().simulationPanel(), nullptr);
  EXPECT_TRUE(QTest::qWaitFor([&] { return app::studyRunsActive() == 0; }, tvk::test::kHangGuardMs));
  QTest::qWait(50);
  EXPECT_FALSE(window->context().scene()->modelHidden);
}

TEST(SimulationRun, BuildErrorsLeaveAShownResult) {
  auto window = shownWindow();
  FakeRuns runs;
  SimulationPanelWidget* panel = readyPanel(*window, runs);
  ASSERT_NE(panel, nullptr);
  panel->runStudy();
  ASSERT_TRUE(runEnds(*panel));
  ASSERT_NE(panel->lastResult(), nullptr);
  // Holding the handle keeps the presentation alive, so the comparison at the end shows that the
  // very same object is still displayed and not an equal one built anew.
  const Handle(AIS_InteractiveObject) shown = panel->display().presentation();
  ASSERT_FALSE(shown.IsNull());

  // No body has this id, so the study can no longer be built. The refusal comes before any worker
  // starts, which is why the checks below follow runStudy without waiting.
  panel->modifyStudy([](QJsonObject& s) { s.insert("body", 4242); }, {});
  // A run that cannot start still reports its end, and why.
  QSignalSpy finished(panel, &app::SimulationPanel::finishedRun);
  panel->runStudy();
  EXPECT_FALSE(panel->isRunning());
  const QString reason = QStringLiteral("Der Körper der Studie existiert nicht mehr – bitte neu wählen");
  EXPECT_EQ(panel->statusLabel->text(), reason);
  ASSERT_EQ(finished.size(), 1);
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  EXPECT_EQ(panel->runFailure(), reason);
  EXPECT_EQ(panel->display().presentation(), shown);
  EXPECT_TRUE(panel->resultBox->isVisible());
}

TEST(SimulationResult, FieldsSummaryAndColouredMesh) {
  auto window = shownWindow();
  FakeRuns runs;
  SimulationPanelWidget* panel = readyPanel(*window, runs);
  ASSERT_NE(panel, nullptr);
  QSignalSpy finished(panel, &app::SimulationPanel::finishedRun);
  panel->runStudy();
  ASSERT_TRUE(runEnds(*panel));
  ASSERT_EQ(finished.size(), 1);
  EXPECT_TRUE(finished.at(0).at(0).toBool());
  // The synthetic result is the same for each call with the same type, so a second copy serves as
  // the reference for what the panel received.
  const sim::Result expected = syntheticResult(sim::Study::Static);
  EXPECT_EQ(panel->statusLabel->text(), QStringLiteral("Fertig: %1 Knoten, %2 Elemente")
                                            .arg(expected.mesh.nodes.size())
                                            .arg(expected.mesh.elements.size()));
  EXPECT_EQ(comboTexts(*panel->resultCombo),
            (QStringList{"Vergleichsspannung (von Mises)", "Verschiebung", "Sicherheitsfaktor"}));
  EXPECT_TRUE(panel->resultBox->isVisible());
  EXPECT_TRUE(panel->legend->isVisible());
  EXPECT_TRUE(window->context().scene()->modelHidden);

  // The mesh: four triangles per facet, one vertex per facet node, coloured
  // by the ramp; the stress grows along x, so the vertex at x = 40 is red.
  auto tri = Handle(AIS_Triangulation)::DownCast(panel->display().presentation());
  ASSERT_FALSE(tri.IsNull());
  const Handle(Poly_Triangulation) mesh = tri->GetTriangulation();
  EXPECT_EQ(mesh->NbTriangles(), int(expected.mesh.facets.size()) * 4);
  // A set, because neighbouring facets share nodes: each shared node counts once, and nodes that
  // no facet uses get no vertex.
  std::set<int> used;
  for (const sim::Facet& f : expected.mesh.facets) used.insert(f.nodes.begin(), f.nodes.end());
  ASSERT_EQ(mesh->NbNodes(), int(used.size()));
  const Handle(TColStd_HArray1OfInteger) colours = tri->GetColors();
  const QColor red = app::colorRamp(1), blue = app::colorRamp(0);
  // Slider 50: the largest deformation is 1/20 of the diagonal, so nodes
  // move; x stays as it was.
  for (int v = 1; v <= mesh->NbNodes(); ++v) {
    const gp_Pnt p = mesh->Node(v);
    const auto word = quint32(colours->Value(v));
    // The colour word holds red in its lowest byte, then green, then blue: 0x00204080 gives red
    // 0x80, green 0x40 and blue 0x20. QRgb has red and blue the other way round, so the word
    // cannot be compared directly.
    const QColor c(int(word & 0xFF), int(word >> 8 & 0xFF), int(word >> 16 & 0xFF));
    if (std::abs(p.X() - 40) < 1e-9) {
      EXPECT_EQ(c.rgb(), red.rgb());
    }
    if (std::abs(p.X()) < 1e-9) {
      EXPECT_EQ(c.rgb(), blue.rgb());
    }
  }
  const double diag = std::sqrt(40.0 * 40 + 20 * 20 + 10 * 10);
  // The box measures 40 x 20 x 10, so the diagonal is about 45.83. A twentieth of it is 2.29 mm,
  // and divided by the largest displacement of 0.1 mm this gives 22.9, shown as 23.
  const double scale = diag * 0.05 / 0.1;
  const QString summary = panel->summaryLabel->text();
  EXPECT_TRUE(summary.contains(QStringLiteral("<td><b>200,0 MPa</b></td>"))) << summary.toStdString();
  // 235 / 200 = 1,175: rounded down, marginal.
  EXPECT_TRUE(summary.contains(QStringLiteral("<span style='color:#ffb84d'>1,17</span>")));
  EXPECT_TRUE(summary.contains(QStringLiteral("<td><b>0,1000 mm</b></td>")));
  EXPECT_TRUE(
      summary.endsWith(QStringLiteral("<span style='color:#8a97ad'>Verformung %1-fach überhöht</span>")
                           .arg(std::lround(scale))));
  panel->scaleSlider->setValue(0);
  EXPECT_FALSE(panel->summaryLabel->text().contains(QStringLiteral("überhöht")));
  // Back to a factor that would be named in the summary, so that its absence below is due to the
  // animation and not to the slider.
  panel->scaleSlider->setValue(50);
  panel->animateCheck->setChecked(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel->animPhase > 0.3; }, tvk::test::kHangGuardMs));
  EXPECT_FALSE(panel->summaryLabel->text().contains(QStringLiteral("überhöht")));
  panel->animateCheck->setChecked(false);
  EXPECT_EQ(panel->animPhase, 0);

  // Broken mesh data: the display stays, the status says why.
  runs.answer = [](const sim::Study&) {
    sim::Result r = syntheticResult(sim::Study::Static);
    // Node indices start at 0, so the node count is the smallest index that is out of range. The
    // runner itself reports success here; the panel has to find the fault and turn the run into a
    // failed one.
    r.mesh.facets[3].nodes[4] = int(r.mesh.nodes.size());
    return r;
  };
  finished.clear();
  panel->runStudy();
  ASSERT_TRUE(runEnds(*panel));
  EXPECT_EQ(panel->statusLabel->text(),
            QStringLiteral("<span style='color:#ff6b6b'>Ergebnis enthält ungültige Netzdaten</span>"));
  ASSERT_EQ(finished.size(), 1);
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  EXPECT_TRUE(panel->display().presentation().IsNull()) << "the run cleared the old result before it started";

  // Each type offers its fields.
  struct TypeCase {
    int type;
    QStringList keys;
  };
  for (const TypeCase& c : {TypeCase{sim::Study::ThermalStress, {"vm", "temp", "disp", "safety"}},
                            TypeCase{sim::Study::Thermal, {"temp", "flux"}},
                            TypeCase{sim::Study::Modal, {"mode0", "mode1", "mode2"}}}) {
    SCOPED_TRACE(c.type);
    // The type is captured by value because the answer stays in use beyond this pass of the loop.
    // The panel's study remains static throughout, so the fields offered follow the type of the
    // result.
    runs.answer = [type = c.type](const sim::Study&) { return syntheticResult(type); };
    panel->runStudy();
    ASSERT_TRUE(runEnds(*panel));
    EXPECT_EQ(comboKeys(*panel->resultCombo), c.keys);
    if (c.type == sim::Study::Thermal) {
      EXPECT_FALSE(panel->summaryLabel->text().contains(QStringLiteral("überhöht")));
    }
  }
  // Relies on the modal case being the last one in the loop. The list offers three shapes, while
  // the summary names all four frequencies.
  EXPECT_EQ(panel->resultCombo->itemText(0), QStringLiteral("Eigenform 1 – 12,5 Hz"));
  EXPECT_TRUE(panel->summaryLabel->text().contains(QStringLiteral("12,5 · 40,3 · 80,0 · 130,0 Hz")));
  // A mode shape has no size of its own: no factor. The run's note on what
  // it left out stands below the table.
  EXPECT_TRUE(panel->summaryLabel->text().endsWith(
      QStringLiteral("<span style='color:#8a97ad'>Eigenform: Ausschlag nicht maßstäblich</span>")));
  EXPECT_FALSE(panel->summaryLabel->text().contains(QStringLiteral("überhöht")));
  runs.answer = [](const sim::Study&) {
    sim::Result r = syntheticResult(sim::Study::Modal);
    r.note = QStringLiteral("Ohne Einspannung: <sechs> ausgelassen");
    return r;
  };
  panel->runStudy();
  ASSERT_TRUE(runEnds(*panel));
  EXPECT_TRUE(panel->summaryLabel->text().contains(
      QStringLiteral("</table><p>Ohne Einspannung: &lt;sechs&gt; ausgelassen</p>")));

  // Closing the panel brings the model back.
  panel->closePanel();
  settle();
  EXPECT_FALSE(window->context().scene()->modelHidden);
}

TEST(SimulationResult, SafetyTextAndLegendPlace) {
  struct SafetyCase {
    double safety;
    const char* text;
  };
  // Below 1 is red, from 1 to below 1.5 amber, from 1.5 on green. Digits are cut, not rounded, so
  // 1.497 never reads as 1,50 in amber. 1.15 times 100 is slightly below 115 in floating point and
  // must still give 1,15; 1e9 times 100 exceeds a 32-bit integer.
  for (const SafetyCase& c : {SafetyCase{1.497, "<span style='color:#ffb84d'>1,49</span>"},
                              SafetyCase{0.996, "<span style='color:#ff6b6b'>0,99</span>"},
                              SafetyCase{2, "<span style='color:#5be38c'>2,00</span>"},
                              SafetyCase{1.5, "<span style='color:#5be38c'>1,50</span>"},
                              SafetyCase{1.0, "<span style='color:#ffb84d'>1,00</span>"},
                              SafetyCase{1.15, "<span style='color:#ffb84d'>1,15</span>"},
                              SafetyCase{1e9, "<span style='color:#5be38c'>1000000000,00</span>"}}) {
    SCOPED_TRACE(c.safety);
    EXPECT_EQ(app::safetyText(c.safety), QString::fromUtf8(c.text));
  }

  auto window = shownWindow();
  QWidget area;
  area.resize(800, 600);
  // The panel lives on the stack and is declared after its parent, so it is destroyed first and
  // the parent does not delete it again. No run is started, so the runner may stay empty.
  SimulationPanelWidget panel({.controller = window->context().document(),
                               .scene = window->context().scene(),
                               .viewer = window->context().viewer(),
                               .toast = {},
                               .notAvailable = {},
                               .runner = {}},
                              &area);
  struct PlaceCase {
    int height, legendHeight, y;
  };
  // The legend ends 80 pixels above the lower edge: 600 - 250 - 80 = 270 and 400 - 250 - 80 = 70.
  // At 180 the same sum is -40, so the top margin of 8 applies. The height stops shrinking at 140,
  // even in an area of only 120.
  for (const PlaceCase& c :
       {PlaceCase{600, 250, 270}, PlaceCase{400, 250, 70}, PlaceCase{180, 140, 8}, PlaceCase{120, 140, 8}}) {
    SCOPED_TRACE(c.height);
    area.resize(800, c.height);
    panel.placeLegend();
    EXPECT_EQ(panel.legend->height(), c.legendHeight);
    EXPECT_EQ(panel.legend->pos(), QPoint(800 - panel.legend->width() - 16, c.y));
  }
}

// Pictures to look at: the set-up with a load the type does not use, and a
// stress result with its legend and summary.
TEST(SimulationResult, PanelAndResultPictures) {
  auto window = shownWindow();
  window->resize(1500, 920);
  FakeRuns runs;
  SimulationPanelWidget* panel = readyPanel(*window, runs);
  ASSERT_NE(panel, nullptr);
  const int body = window->context().document()->document().finalState.bodies.begin()->first;
  // The same selection as in readyPanel, so index 0 is the face that already carries the support
  // and the loads below take other faces.
  const std::vector<TopoDS_Face> faces =
      facesWhere(bodyShape(*window, body), [](const BRepAdaptor_Surface&) { return true; });
  panel->addLoadJson(QJsonObject{{"kind", 1},
                                 {"value", 500},
                                 {"dir", QJsonArray{0, 0, -1}},
                                 {"faces", QJsonArray{model::Document::faceRef(body, faces[1]),
                                                      model::Document::faceRef(body, faces[2])}}});
  panel->addLoadJson(QJsonObject{
      {"kind", 4}, {"value", 80}, {"faces", QJsonArray{model::Document::faceRef(body, faces[3])}}});
  // The support and the two loads added here. The count is asserted because item(2) would be null
  // in a shorter list.
  ASSERT_EQ(panel->loadList->count(), 3);
  EXPECT_EQ(panel->loadList->item(2)->toolTip(), QStringLiteral("Wird in dieser Studienart nicht verwendet"));
  window->layoutOverlays();
  ASSERT_TRUE(app::grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("sim-panel.png"))));

  panel->runStudy();
  ASSERT_TRUE(runEnds(*panel));
  auto* scroll = panel->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  // The result box has just appeared; the pending layout work has to run first, or the scroll
  // bar's maximum would still be that of the shorter content.
  QCoreApplication::processEvents();
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  window->context().viewer()->fitAll(false);
  ASSERT_TRUE(viewFallsQuiet(*window->context().viewer()));
  ASSERT_TRUE(app::grabWidgetImage(window.get()).save(screenshotPath(QStringLiteral("sim-result.png"))));
}

}  // namespace
}  // namespace tvk::test
