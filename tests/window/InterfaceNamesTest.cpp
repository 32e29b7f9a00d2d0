// The interfaces under the names their callers in other areas of the program
// use, each with the behaviour those callers rely on: a caller written against
// one of these names must find it and get that behaviour.
#include "app/panel/CommandPanel.h"
#include "app/shell/DocumentController.h"
#include "drawing/InspectionPlan.h"
#include "model/BuildState.h"
#include "model/Document.h"
#include "model/ExecContext.h"
#include "model/Feature.h"
#include "model/FeatureError.h"
#include "model/builders/SketchParam.h"
#include "model/calculators/GearGeometry.h"
#include "sketch/Sketch.h"
#include "tests/support/HangGuard.h"
#include "tests/window/WindowFixtures.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace tvk::test {
namespace {

using app::MainWindow;

// Distance from the origin, around which the gear outline is laid out, so the points of an arc can
// be held against the tip or root radius whatever their angle.
double radiusOf(const sketch::Vec2& p) {
  return std::hypot(p.x, p.y);
}

}  // namespace

// Sets one end of the dimension and leaves its other fields at their defaults, so the expected
// text "80", without prefix, tolerance or unit, rests on those defaults as much as on b.
TEST(InterfaceNames, InspectionRowSpecificationIsTheDrawnDimensionText) {
  drawing::Sheet sheet;
  drawing::Dim dim;
  dim.id = 1;
  dim.b = {80, 0};  // a length of 80 mm
  sheet.dims = {dim};
  sheet.next = 2;
  const std::vector<drawing::InspectionRow> rows = drawing::inspectionPlan(sheet);
  // Asserted rather than expected, because the lines below read rows[0], which does not exist in
  // an empty plan.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].specification, QStringLiteral("80"));
  EXPECT_EQ(rows[0].number, 1);
  EXPECT_DOUBLE_EQ(rows[0].nominal, 80);
}

// m 2, z 20, α 20°, no shift: r = 20, ra = 22, rf = 17.5, rb = 20·cos 20°
// (DIN 3960's relations); the root circle lies inside the base circle, so each
// tooth has radial lines: line, flank, tip arc, flank, line, root arc.
TEST(InterfaceNames, ToothSegmentsAndGearGeometryDescribeTheSpurGear) {
  // The last two values are tooth heights in modules: the tip lies at 20 + 1.0·2 = 22, the root at
  // 20 − 1.25·2 = 17.5. The base radius comes to about 18.79, above the root, which is why the
  // radial lines exist.
  const model::GearParams p{2, 20, 20, 0, 1.0, 1.25};
  const model::GearGeometry g = model::gearGeometry(p);
  EXPECT_DOUBLE_EQ(g.tipRadius, 22);
  EXPECT_DOUBLE_EQ(g.rootRadius, 17.5);
  EXPECT_NEAR(g.baseRadius, 20 * std::cos(20 * M_PI / 180), 1e-12);

  // 14 steps along a flank give the 15 points expected of it below. 20 teeth of six segments make
  // 120 in all.
  const std::vector<model::ToothSegment> outline = model::gearToothProfile(p, 14);
  ASSERT_EQ(outline.size(), 20u * 6);
  const int kinds[] = {model::ToothSegment::Line,  model::ToothSegment::Flank, model::ToothSegment::Arc,
                       model::ToothSegment::Flank, model::ToothSegment::Line,  model::ToothSegment::Arc};
  // Segment i stands at place i % 6 within its tooth, so one loop checks order, point counts and
  // radii for all teeth.
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const model::ToothSegment& s = outline[i];
    ASSERT_EQ(s.kind, kinds[i % 6]) << i;
    EXPECT_EQ(s.points.size(), s.kind == model::ToothSegment::Flank ? 15u
                               : s.kind == model::ToothSegment::Arc ? 3u
                                                                    : 2u);
    const sketch::Vec2 end = s.points.back();
    // The modulo joins segment 119 back to segment 0: the outline has to close, not just run on
    // from tooth to tooth.
    const sketch::Vec2 next = outline[(i + 1) % outline.size()].points.front();
    EXPECT_NEAR(end.x, next.x, 1e-9) << i;
    EXPECT_NEAR(end.y, next.y, 1e-9) << i;
    // Place 2 is the tip arc and place 5, checked below, the root arc. Testing all three points of
    // an arc, not just its ends, shows that it bulges along the circle.
    if (i % 6 == 2) {
      for (const sketch::Vec2& q : s.points) EXPECT_NEAR(radiusOf(q), 22, 1e-9);
    }
    if (i % 6 == 5) {
      for (const sketch::Vec2& q : s.points) EXPECT_NEAR(radiusOf(q), 17.5, 1e-9);
    }
  }
}

TEST(InterfaceNames, ResolveSketchRefFindsTheSketchOrThrowsTheCallersMessage) {
  sketch::Sketch drawn;
  model::BuildState state;
  // The entry holds a plain pointer to the sketch, which is declared before the state and
  // therefore outlives it.
  state.sketches[5] = model::SketchEntry{gp_Ax3(), &drawn, 5};
  model::Feature feature;
  feature.id = 9;
  // The context points at the feature, so params assigned further down reach the next call without
  // a new context.
  model::ExecContext ctx{nullptr, &feature, &state};

  feature.params = QJsonObject{{"sketch", QJsonObject{{"kind", "sketch"}, {"id", 5}}}};
  const model::SketchEntry& found = model::resolveSketchRef(ctx, QStringLiteral("sketch"), "Skizze wählen");
  EXPECT_EQ(found.featureId, 5);
  EXPECT_EQ(found.sketch, &drawn);

  // Another id, no reference and a reference that is no object all miss.
  for (const QJsonValue& value :
       {QJsonValue(QJsonObject{{"kind", "sketch"}, {"id", 6}}), QJsonValue(), QJsonValue(5)}) {
    feature.params = QJsonObject{{"sketch", value}};
    try {
      model::resolveSketchRef(ctx, QStringLiteral("sketch"), "Skizze wählen");
      // Reached when the call returned instead of throwing; without this line a missing error
      // would pass unnoticed.
      ADD_FAILURE() << "no sketch, no error";
    } catch (const model::FeatureError& e) {
      EXPECT_STREQ(e.what(), "Skizze wählen");
    }
  }
}

// The flange's threaded hole and its five copies around the axis, built as
// one step that undo takes back.
TEST(InterfaceNames, BuildExampleReplacesTheDocumentAndItsThreadsAreRecorded) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  window->buildExample(QStringLiteral("flange"));
  EXPECT_FALSE(controller.document().features.empty());
  const std::vector<model::CosmeticThread>& threads = controller.document().finalState.threads;
  // One threaded hole and five copies make six; the assertion also keeps the loop below from
  // passing on an empty list.
  ASSERT_EQ(threads.size(), 6u);
  for (const model::CosmeticThread& t : threads) {
    EXPECT_TRUE(t.internal);
    EXPECT_GT(t.majorDiameter, t.minorDiameter);
    EXPECT_FALSE(t.label.isEmpty());
  }
  // A single undo has to empty the document. An example committed in several steps would leave
  // features behind here.
  controller.undo();
  EXPECT_TRUE(controller.document().features.empty());
  EXPECT_TRUE(controller.document().finalState.threads.empty());

  // The flange is built again first, so that the emptiness afterwards is the work of the second
  // call: a name that belongs to no example still replaces what was there.
  window->buildExample(QStringLiteral("flange"));
  window->buildExample(QStringLiteral("nichts"));
  EXPECT_TRUE(controller.document().features.empty());
  EXPECT_TRUE(controller.document().finalState.threads.empty());
}

TEST(InterfaceNames, ViewerLeftDragOrbitAndForceRedraw) {
  auto window = shownWindow();
  app::Viewer& viewer = *window->context().viewer();
  viewer.setLeftDragOrbit(true);
  EXPECT_TRUE(viewer.panMode);
  EXPECT_EQ(viewer.cursor().shape(), Qt::OpenHandCursor);
  viewer.setLeftDragOrbit(false);
  EXPECT_FALSE(viewer.panMode);
  EXPECT_EQ(viewer.cursor().shape(), Qt::ArrowCursor);

  // A frame still on its way from showing the window would otherwise be counted as the one that
  // forceRedraw() asked for.
  ASSERT_TRUE(viewFallsQuiet(viewer));
  int frames = 0;
  const QMetaObject::Connection counting =
      QObject::connect(&viewer, &QOpenGLWidget::frameSwapped, [&frames] { ++frames; });
  // Any value other than 0 would do; it makes the reset by forceRedraw() visible.
  viewer.pathTracingFrames = 7;
  viewer.forceRedraw();
  EXPECT_EQ(viewer.pathTracingFrames, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return frames > 0; }, tvk::test::kHangGuardMs));
  // The counter is destroyed before the window, so a frame swapped while the window closes would
  // write to a variable that is gone.
  QObject::disconnect(counting);
}

// A timeline click adds a feature to the list being picked, a second one takes
// it out again; the feature being edited is never its own source.
TEST(InterfaceNames, CommandPanelTakeFeatureTogglesTheFeaturesList) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  const int box = controller.document().addFeature(QStringLiteral("box"), {}, -1)->id;
  // Commits the box as a step of its own before the pattern command starts.
  controller.commit(QStringLiteral("Quader"));
  window->createFeature(QStringLiteral("pattern_rect"), {});
  app::CommandPanel& panel = *window->context().commandPanel();
  const int pattern = panel.featureId;
  ASSERT_NE(pattern, 0);
  ASSERT_EQ(panel.pickKey, QStringLiteral("features"));
  // Looks the feature up anew on each call, so the list is read as it stands after the panel's
  // latest change.
  const auto features = [&] {
    return controller.document().findFeature(pattern)->params.value("features").toArray();
  };

  // The pattern's own id has to be refused: the list stays empty instead of holding the pattern as
  // its own source.
  panel.takeFeature(pattern);
  EXPECT_EQ(features(), QJsonArray());
  panel.takeFeature(box);
  EXPECT_EQ(features(), QJsonArray{box});
  panel.takeFeature(box);
  EXPECT_EQ(features(), QJsonArray());
  panel.cancel();
}

TEST(InterfaceNames, ApprovalRecordOfAReleasedDocumentTurnsDraftOnAnEdit) {
  auto window = shownWindow();
  app::DocumentController& controller = *window->context().document();
  model::ApprovalRecord& approval = controller.document().approval;
  approval = model::ApprovalRecord{{"status", "released"}, {"revision", "B"}};
  controller.commit(QStringLiteral("Freigabe: freigegeben"));
  controller.document().parameters.push_back({QStringLiteral("a"), QStringLiteral("1 mm")});
  controller.commit(QStringLiteral("Parameter ändern"));

  // Fetched again through the controller, so the check does not depend on the earlier reference
  // still naming the current record.
  const model::ApprovalRecord& after = controller.document().approval;
  EXPECT_EQ(after.value("status").toString(), QStringLiteral("draft"));
  const QJsonArray history = after.value("history").toArray();
  // One entry after two commits: storing the release added none, the edit after it did. Its note
  // carries the label of that edit.
  ASSERT_EQ(history.size(), 1);
  const model::ApprovalHistoryEntry entry = history[0].toObject();
  EXPECT_EQ(entry.value("rev").toString(), QStringLiteral("B"));
  EXPECT_EQ(entry.value("note").toString(), QStringLiteral("Geändert nach Freigabe: Parameter ändern"));
}

}  // namespace tvk::test
