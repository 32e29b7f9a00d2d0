// A refresh after hidden marks or appearances of named bodies alone touches
// only those bodies, and leaves the scene as a walk of all bodies would.
#include "model/Component.h"
#include "tests/view/SceneFixtures.h"

#include <BRepPrimAPI_MakeBox.hxx>
#include <Prs3d_ShadingAspect.hxx>

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tvk::test {
namespace {

using app::SceneLayer;

// The expected ids and coordinates in the cases below are written out for this many boxes in rows
// of eight, so changing the count or the layout means going through them again.
constexpr int kBodies = 40;
constexpr int kDatum = 7;
const int kComponentBody = model::kComponentBodyBase + 1001;

// Index 0 gives 101, index 4 gives 501 and index 39 gives 4001. No body gets an id like 7 or 4242,
// which leaves the first free for the datum plane and the second for a body that never existed.
int bodyId(int i) {
  return (i + 1) * 100 + 1;
}

// Forty boxes in rows of eight, a datum plane, body 501 hidden and the top
// face of body 201 selected.
class SceneNamedBodies : public SceneTest {
 protected:
  // The document is filled by hand, without features or a recompute, so the tests can alter
  // bodies, hidden marks and appearances directly and decide themselves what to mark.
  void SetUp() override {
    SceneTest::SetUp();
    for (int i = 0; i < kBodies; ++i) {
      model::Body& body = document.finalState.bodies[bodyId(i)];
      body.id = bodyId(i);
      // Integer division picks the row: index 19, body 2001, starts at x = 15 * 3 = 45 and y = 15
      // * 2 = 30. The boxes are 10 wide, which leaves gaps of 5.
      body.shape = BRepPrimAPI_MakeBox(gp_Pnt(15.0 * (i % 8), 15.0 * (i / 8), 0), 10, 10, 10).Shape();
    }
    document.finalState.planes[kDatum] = gp_Ax3(gp_Pnt(0, 0, -20), gp_Dir(0, 0, 1));
    document.hidden[501] = true;
    scene.rebuild();
    viewer.setStandardView(V3d_XposYnegZpos, false);
    viewer.fitAll(false);
    flush(viewer);
    // Body 201 spans 15 to 25 in X and 0 to 10 in Y, so this is the centre of its top face. The
    // view has to be fitted and flushed first, because the click goes through the projection to
    // the widget.
    click(gp_Pnt(20, 5, 10));
    ASSERT_EQ(selectedIds(), QStringLiteral("201"));
    remember();
  }

  QString selectedIds() const {
    QStringList ids;
    for (const app::Pick& pick : scene.selection()) ids << QString::number(pick.id);
    return ids.join(QLatin1Char(' '));
  }
  // An address already present keeps its entry, so this may be called at any time and only adds
  // presentations not seen before.
  void remember() {
    for (const auto& [id, object] : scene.bodyObjects()) known.emplace(object.get(), id);
  }

  // Every body presentation the scene made so far, with how it is shown,
  // and what else a pick can find or has found.
  QString describe() {
    // Presentations made since the last call have to be in the map, or a replacement would be
    // missing from the text.
    remember();
    QStringList lines;
    // The map is ordered by address, so two calls within a test list the same presentations in the
    // same order and their texts can be compared as a whole.
    for (const auto& [object, id] : known) {
      const Handle(AIS_InteractiveObject) handle(object);
      // The address is part of the line on purpose: a body that was made anew with the same look
      // still shows up as a difference.
      QString line = QStringLiteral("%1 %2 status %3")
                         .arg(id)
                         .arg(quintptr(object), 0, 16)
                         .arg(int(viewer.context->DisplayStatus(handle)));
      // A presentation the scene no longer has an owner for is described by its display status
      // alone.
      if (const auto owner = scene.ownerOf(handle)) {
        const Handle(AIS_Shape) shape = Handle(AIS_Shape)::DownCast(handle);
        double r = 0, g = 0, b = 0;
        shape->Attributes()
            ->ShadingAspect()
            ->Material(Aspect_TOFM_FRONT_SIDE)
            .DiffuseColor()
            .Values(r, g, b, Quantity_TOC_sRGB);
        const gp_XYZ at = shape->LocalTransformation().TranslationPart();
        QStringList modes;
        for (const int mode : activeModes(handle)) modes << QString::number(mode);
        line += QStringLiteral(" owner %1/%2 modes %3 look %4 %5 %6 mode %7 at %8 %9 %10")
                    .arg(owner->kind)
                    .arg(owner->id)
                    .arg(modes.join(QLatin1Char(',')))
                    .arg(r, 0, 'f', 4)
                    .arg(g, 0, 'f', 4)
                    .arg(b, 0, 'f', 4)
                    .arg(shape->DisplayMode())
                    .arg(at.X())
                    .arg(at.Y())
                    .arg(at.Z());
      }
      lines << line;
    }
    lines << QStringLiteral("datums %1").arg(owned(app::Pick::DatumPlane).size());
    lines << QStringLiteral("selected %1").arg(selectedIds());
    return lines.join(QLatin1Char('\n'));
  }

  // Presentation → body id, in the order they were first seen.
  std::map<const AIS_InteractiveObject*, int> known;
};

// One change to the document together with the marks that announce it. The named ids go to
// markBodies, the unnamed marks to markDirty, and the bodies listed as also changed are left out
// of the check for untouched presentations.
struct NamedCase {
  const char* what;
  std::function<void(model::Document&)> change;
  int marks;
  std::vector<int> named;
  // Marks of the bodies that come without names before the refresh.
  int unnamedMarks = 0;
  // Bodies whose presentation changes beside the named ones.
  std::set<int> alsoChanged = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the description of a failing case
// instead of its raw bytes.
void PrintTo(const NamedCase& c, std::ostream* out) {
  *out << c.what;
}

// Indexing creates the appearance if the body has none yet; fields other than the colour are left
// as they are.
void paint(model::Document& document, int id) {
  model::Appearance& look = document.appearances[id];
  look.r = 0.9;
  look.g = 0.2;
  look.b = 0.1;
}

// The ids named are not sorted and need not belong to a body: one case names an erased body and an
// unknown id, another the datum plane.
const NamedCase kCases[] = {
    {"one body hidden, the one selected",
     [](model::Document& d) { d.hidden[201] = true; },
     SceneLayer::Visibility,
     {201}},
    {"several hidden and one shown again",
     [](model::Document& d) {
       d.hidden[301] = true;
       d.hidden[2001] = true;
       d.hidden[501] = false;
     },
     SceneLayer::Visibility,
     {2001, 301, 501}},
    {"colours alone, of a shown and a hidden body",
     [](model::Document& d) {
       paint(d, 101);
       paint(d, 501);
     },
     SceneLayer::Colours,
     {101, 501}},
    {"hidden and coloured at once",
     [](model::Document& d) {
       d.hidden[401] = true;
       paint(d, 601);
     },
     SceneLayer::Visibility | SceneLayer::Colours,
     {401, 601}},
    {"hidden beside a new shape, marked without names",
     [](model::Document& d) {
       d.hidden[201] = true;
       // The new box stands where body 301 stood but is 30 high instead of 10. Its id is not among
       // the named ones, so only the Document mark announces it.
       d.finalState.bodies.at(301).shape = BRepPrimAPI_MakeBox(gp_Pnt(30, 0, 0), 10, 10, 30).Shape();
     },
     SceneLayer::Visibility,
     {201},
     SceneLayer::Document,
     {301}},
    {"a body gone and one that never was",
     [](model::Document& d) {
       d.finalState.bodies.erase(601);
       d.hidden[601] = true;
       d.hidden[4242] = true;
     },
     SceneLayer::Visibility,
     {601, 4242}},
    {"a body of a hidden component",
     [](model::Document& d) { d.hidden[kComponentBody] = false; },
     SceneLayer::Visibility,
     {kComponentBody}},
    {"the datum plane's mark",
     [](model::Document& d) { d.hidden[kDatum] = true; },
     SceneLayer::Visibility,
     {kDatum}},
};

class SceneNamedCase : public SceneNamedBodies, public ::testing::WithParamInterface<NamedCase> {};

TEST_P(SceneNamedCase, TouchesOnlyTheNamedAndEndsAsAWalkOfAllBodies) {
  const NamedCase& c = GetParam();
  // A copy, since the refresh may change the scene's own map. Its handles also keep the old
  // presentations alive, which the raw addresses recorded for describe() depend on.
  const std::map<int, Handle(AIS_Shape)> before = scene.bodyObjects();
  c.change(document);
  scene.markBodies(c.marks, c.named);
  // Both kinds of marks are set before the single flush, so one refresh has to serve them
  // together. In most cases this adds nothing, as the unnamed marks are 0.
  scene.markDirty(c.unnamedMarks);
  scene.flush();
  const QString named = describe();
  for (const auto& [id, object] : before) {
    if (std::find(c.named.begin(), c.named.end(), id) != c.named.end() || c.alsoChanged.contains(id))
      continue;
    // Handles are compared, not contents: a body neither named nor listed as also changed must
    // keep the very same presentation.
    EXPECT_EQ(scene.bodyObject(id), object) << id << " is untouched";
  }

  // Every body looked at again, restyled and checked: nothing is left to do.
  scene.markDirty(SceneLayer::Document | SceneLayer::Visibility | SceneLayer::Colours);
  // This second refresh is the reference. If the first one left a body stale, the walk corrects it
  // now and the two descriptions differ.
  scene.flush();
  EXPECT_EQ(named.toStdString(), describe().toStdString());
}

// Hidden marks alone, over the very bodies a walk last checked, walk only
// the records: a parked body moved by a recompute is shown where it lies
// now, and one of new geometry is made anew.
TEST_F(SceneNamedBodies, HiddenMarksAloneOverTheCheckedBodiesEndAsAWalkOfAllBodies) {
  auto& bodies = document.finalState.bodies;
  // The description is taken between the two refreshes, so the result of the Visibility mark alone
  // is fixed before the full walk can repair anything.
  const auto refreshMatchesFullWalk = [&](const char* step) {
    SCOPED_TRACE(step);
    scene.markDirty(SceneLayer::Visibility);
    scene.flush();
    const QString walked = describe();
    scene.markDirty(SceneLayer::Document | SceneLayer::Visibility | SceneLayer::Colours);
    scene.flush();
    EXPECT_EQ(walked.toStdString(), describe().toStdString());
  };
  // Body 501 starts hidden; showing it gives all forty bodies a presentation to compare with
  // later.
  document.hidden[501] = false;
  scene.markDirty(SceneLayer::Document);
  scene.flush();
  const std::map<int, Handle(AIS_Shape)> made = scene.bodyObjects();
  ASSERT_EQ(made.size(), std::size_t(kBodies));

  document.hidden[201] = true;
  document.hidden[301] = true;
  refreshMatchesFullWalk("two hidden");

  gp_Trsf up;
  up.SetTranslation(gp_Vec(0, 0, 7));
  // Only the location changes, the geometry stays shared. The Document mark is flushed while the
  // body is still hidden, so the shift has to show once a Visibility mark alone brings the body
  // back.
  bodies.at(201).shape.Move(TopLoc_Location(up));
  scene.markDirty(SceneLayer::Document);
  scene.flush();
  document.hidden[201] = false;
  refreshMatchesFullWalk("moved while parked");
  EXPECT_EQ(scene.bodyObject(201), made.at(201));
  EXPECT_TRUE(made.at(201)->LocalTransformation().TranslationPart().IsEqual(gp_XYZ(0, 0, 7), 1e-12));

  // No Document mark goes with this shape before the Visibility refresh, which therefore has to
  // notice by itself that the parked presentation no longer fits.
  bodies.at(301).shape = BRepPrimAPI_MakeBox(gp_Pnt(30, 0, 0), 10, 10, 30).Shape();
  document.hidden[301] = false;
  refreshMatchesFullWalk("new geometry while parked");
  EXPECT_NE(scene.bodyObject(301), made.at(301));
}

INSTANTIATE_TEST_SUITE_P(Marks, SceneNamedCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NamedCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // index is used rather than the description with its spaces.
                           return std::to_string(info.index);
                         });

}  // namespace
}  // namespace tvk::test
