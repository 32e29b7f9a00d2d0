// Automatic balloons on an assembly of part files, and the automatic sample
// drawing of a part and of an assembly, on the views the window places itself.
#include "app/assembly/BomDialog.h"
#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/DocumentController.h"
#include "model/Document.h"
#include "tests/app/AutoDrawingFixtures.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/app/SheetRecording.h"
#include "tests/support/ModalAnswer.h"

#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <Bnd_Box.hxx>

#include <QFile>
#include <QLabel>
#include <QLineF>
#include <QRectF>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

namespace tvk::test {
namespace {

using drawing::Note;
using drawing::P2;
using drawing::View;

QString hint(app::DrawingWindow& w) {
  return w.hintLabel()->text();
}

// Returns copies in the order of the sheet's list, so a result taken before a command can still be
// compared with the notes after it.
std::vector<Note> notesOfKind(const drawing::Sheet& sheet, int kind) {
  std::vector<Note> out;
  std::copy_if(sheet.notes.begin(), sheet.notes.end(), std::back_inserter(out),
               [kind](const Note& n) { return n.kind == kind; });
  return out;
}

// The pointer leads into sheet.views and holds only until that vector changes. Callers that go on
// to run a command therefore copy the view or its id first. Null when the sheet has no plain view
// of the type.
const View* firstOfType(const drawing::Sheet& sheet, int type) {
  for (const View& v : sheet.views)
    if (v.type == type && !v.isDetail()) return &v;
  return nullptr;
}

// With first taken from entryCount() before a command, the result holds just the labels of the
// entries that command added.
QStringList labelsFrom(const app::DocumentController& controller, int first) {
  QStringList labels;
  for (int i = first; i < controller.entryCount(); ++i) labels << controller.entry(i).label;
  return labels;
}

// The assembly of three blocks in part files, with its controller.
struct ThreePartAssembly {
  // Declared before the controller and so destroyed after it: the folder with the part files
  // outlasts the document that refers to them.
  QTemporaryDir dir;
  app::DocumentController controller;

  ThreePartAssembly() {
    addThreeBlocks(controller.document(), QDir(dir.path()));
    controller.commit(QStringLiteral("Baugruppe"));
  }
  // Counts from 0 like blockPath, so partPath(1) is block2.tvpart.
  QString partPath(int i) const { return blockPath(QDir(dir.path()), i); }
};

TEST(AutoBalloons, OneBalloonPerRowOnTheRingAroundTheIsometricView) {
  ThreePartAssembly assembly;
  ASSERT_EQ(assembly.controller.document().bomRows().size(), 3u);
  WindowGuard w(assembly.controller);
  drawing::Sheet& sheet = w->currentSheet();
  const View* iso = firstOfType(sheet, drawing::ViewIso);
  ASSERT_NE(iso, nullptr);
  // A copy, because iso points into the sheet's views and the sheet is edited below.
  const View isoView = *iso;

  w->autoBalloons();
  std::vector<Note> balloons = notesOfKind(w->currentSheet(), drawing::NoteBalloon);
  ASSERT_EQ(balloons.size(), 3u);
  QStringList texts;
  for (const Note& n : balloons) texts << n.text;
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"1", "2", "3"}));
  EXPECT_TRUE(w->currentSheet().bom);
  EXPECT_EQ(hint(*w), QStringLiteral("3 Positionsnummern gesetzt, Stückliste eingeblendet"));

  // On the rectangle 14 mm around the view, kept on the paper.
  const drawing::ViewProjection& g = w->geometry(isoView);
  // Paper millimetres per unit of the view: the sheet's scale times the view's own factor. A view
  // 100 wide at scale 0.5 and factor 1 gives hx = 25 + 14 = 39.
  const double s = w->currentSheet().scale * isoView.mul;
  const double hx = s * (g.max.x - g.min.x) / 2 + 14;
  const double hy = s * (g.max.y - g.min.y) / 2 + 14;
  const auto [W, H] = drawing::sheetSize(w->currentSheet());
  for (const Note& n : balloons) {
    EXPECT_EQ(n.view, isoView.id);
    // On the left or right side x is exactly hx from the view's centre while y may lie anywhere up
    // to hy; the next condition swaps the two. A corner satisfies both.
    const bool onSide =
        std::abs(std::abs(n.pos.x - isoView.x) - hx) < 1e-6 && std::abs(n.pos.y - isoView.y) <= hy + 1e-6;
    const bool onTopOrBottom =
        std::abs(std::abs(n.pos.y - isoView.y) - hy) < 1e-6 && std::abs(n.pos.x - isoView.x) <= hx + 1e-6;
    // Compared without a tolerance because clamping yields the limit itself. A balloon pushed back
    // onto the paper may leave the rectangle, so this alone is enough to pass.
    const bool clamped = n.pos.x == 28 || n.pos.x == W - 18 || n.pos.y == 14 || n.pos.y == H - 14;
    EXPECT_TRUE(onSide || onTopOrBottom || clamped) << n.pos.x << ", " << n.pos.y;
    EXPECT_GE(n.pos.x, 28);
    EXPECT_LE(n.pos.x, W - 18);
    EXPECT_GE(n.pos.y, 14);
    EXPECT_LE(n.pos.y, H - 14);
    // The anchor is a point of the body, inside the view's box.
    EXPECT_GE(n.anchor.x, g.min.x - 1e-6);
    // The anchor is in the view's own coordinates, unlike pos, which is in sheet millimetres. That
    // is why it is compared with g directly, without s or the view's position.
    EXPECT_LE(n.anchor.x, g.max.x + 1e-6);
  }
  // The spacing is measured along the rectangle, so the straight distance is shorter across a
  // corner. The worst case is 5.5 mm on each leg: 5.5 · √2 ≈ 7.78, just above the 7.7 asked for.
  for (size_t i = 0; i < balloons.size(); ++i)
    for (size_t j = i + 1; j < balloons.size(); ++j)
      EXPECT_GT(std::hypot(balloons[i].pos.x - balloons[j].pos.x, balloons[i].pos.y - balloons[j].pos.y), 7.7)
          << "at least 11 mm apart along the ring";

  // Again: the same balloons with new ids, none twice.
  const int next = w->currentSheet().next;
  // next was read before this call, so ids from it upwards can only come from the second run. A
  // count that stays at 3 shows that the first balloons were replaced, not added to.
  w->autoBalloons();
  const std::vector<Note> again = notesOfKind(w->currentSheet(), drawing::NoteBalloon);
  ASSERT_EQ(again.size(), 3u);
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_GE(again[i].id, next);
    EXPECT_EQ(again[i].text, balloons[i].text);
    EXPECT_NEAR(again[i].pos.x, balloons[i].pos.x, 1e-9);
  }

  // An exploded view is preferred; detail views never take balloons.
  View& front = w->currentSheet().views.front();
  // Set through the reference on the sheet's own view, so the next run finds an exploded view that
  // is not the isometric one.
  front.explode = 0.3;
  const int frontId = front.id;
  w->autoBalloons();
  // Three balloons from before on the isometric view plus three new ones on the front view: a run
  // leaves the balloons of other views in place.
  EXPECT_EQ(notesOfKind(w->currentSheet(), drawing::NoteBalloon).size(), 6u);
  for (const Note& n : notesOfKind(w->currentSheet(), drawing::NoteBalloon))
    EXPECT_TRUE(n.view == frontId || n.view == isoView.id);
}

// What a balloon of radius r at c meets on the sheet: the text of a
// dimension, a view's caption, another view, the title block with the parts
// list, or the frame; and what its leader crosses. Empty when it is free.
QString balloonClash(app::DrawingWindow& w, const Note& n) {
  const drawing::Sheet& sheet = w.currentSheet();
  const auto [W, H] = drawing::sheetSize(sheet);
  const double h = sheet.style.textHeight;
  // The balloon's radius follows the text height of the sheet: 3.5 mm text gives 4.725 mm.
  const double r = 1.35 * h;
  const QPointF c(n.pos.x, n.pos.y);
  // Clamping the centre to the box gives the box's nearest point; the circle meets the box when
  // that point is closer than r. A centre inside the box has distance 0. Mere touching does not
  // count, as the comparison is strict.
  const auto meets = [&](const QRectF& box) {
    const double dx = c.x() - std::clamp(c.x(), box.left(), box.right());
    const double dy = c.y() - std::clamp(c.y(), box.top(), box.bottom());
    return dx * dx + dy * dy < r * r;
  };
  // noteAnchor gives the anchor on the sheet, the same coordinates as c, whereas n.anchor is
  // relative to the view.
  const P2 a = w.noteAnchor(n);
  const QLineF leader(c, QPointF(a.x, a.y));
  const auto crosses = [&](const QRectF& box) {
    const QPointF k[] = {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
    // Each edge runs from corner i to the next, and the modulo closes the outline from the last
    // corner to the first. BoundedIntersection is required because QLineF also reports where the
    // lines would meet beyond their ends.
    for (int i = 0; i < 4; ++i)
      if (leader.intersects(QLineF(k[i], k[(i + 1) % 4]), nullptr) == QLineF::BoundedIntersection)
        return true;
    return false;
  };
  // The drawing area starts 20 mm from the left and 10 mm from the other edges. Shrinking it by r
  // on every side turns "the whole circle is inside" into a test of the centre alone.
  if (!QRectF(QPointF(20, 10), QPointF(W - 10, H - 10)).adjusted(r, r, -r, -r).contains(c))
    return QStringLiteral("frame");
  const size_t rows = w.controller()->document().bomRows().size();
  // The block is 180 mm wide at the lower right, and the list grows upwards from it by 6.5 mm per
  // row, with one row more than the parts need. Three parts give a top edge at 55 + 6.5 · 4 = 81
  // mm.
  if (meets(QRectF(QPointF(W - 190, 10), QPointF(W - 10, 55 + 6.5 * double(rows + 1)))))
    return QStringLiteral("title block");
  for (const View& v : sheet.views) {
    const drawing::ViewProjection& g = w.layoutGeometry(v);
    const double f = sheet.scale * v.mul;
    // x and y of a view are its centre on the sheet, so the box extends half the scaled size to
    // each side. Sheet y grows upwards, which makes box.top(), the smaller y, the lower edge.
    const QRectF box(v.x - (g.max.x - g.min.x) * f / 2, v.y - (g.max.y - g.min.y) * f / 2,
                     (g.max.x - g.min.x) * f, (g.max.y - g.min.y) * f);
    // The balloon's own view is exempt, since its leader has to end there.
    if (v.id != n.view && meets(box)) return QStringLiteral("view %1").arg(v.id);
    // The caption as the sheet paints it: 2.5 mm text 4 mm below the view.
    const QString label = !v.label.isEmpty()           ? v.label
                          : v.type == drawing::ViewIso ? drawing::viewTypeName(v.type)
                                                       : QString();
    // Only a view with a label of its own, or an isometric one through its type name, has a
    // caption to avoid.
    if (label.isEmpty()) continue;
    // Generously wide: 0.7 of the text height per character.
    const double width = 0.7 * 2.5 * double(label.size());
    // Spans from 7 to 4 mm under the view's lower edge, centred on the view.
    // "Explosionsdarstellung" with 21 characters is taken as 0.7 · 2.5 · 21 = 36.75 mm wide.
    const QRectF caption(v.x - width / 2, box.top() - 4 - 3, width, 3);
    if (meets(caption) || crosses(caption)) return QStringLiteral("caption ") + label;
  }
  for (const drawing::Dim& d : sheet.dims) {
    const app::DimGeometry g = w.dimGeometry(d);
    if (!g.valid) continue;
    const double half = app::dimTextWidth(g.text, h) / 2;
    const double angle = g.textAngle * std::numbers::pi / 180;
    // Text turned by more than 30° from the horizontal counts as upright; the box below stays
    // parallel to the sheet's axes in both cases.
    const bool upright = std::abs(std::sin(angle)) > 0.5;
    const double across = half, up = 1.2 * h;
    // The text stands on its position like on a baseline: 1.2 h on the side of the letters and 0.2
    // h on the other. With h = 3.5 horizontal text reaches from 0.7 below textPos to 4.2 above it,
    // and upright text from 4.2 left of it to 0.7 right of it.
    const QRectF text = upright
                            ? QRectF(g.textPos.x - up, g.textPos.y - across, up + 0.2 * h, 2 * across)
                            : QRectF(g.textPos.x - across, g.textPos.y - 0.2 * h, 2 * across, up + 0.2 * h);
    if (meets(text) || crosses(text)) return QStringLiteral("dimension ") + g.text.singleLine();
  }
  return {};
}

// An assembly drawing with the automatic dimensions: every balloon and its
// leader stay inside the frame's drawing area and off texts, captions and
// the other views.
TEST(AutoBalloons, KeepOffDimensionsCaptionsAndViewsInsideTheFrame) {
  ThreePartAssembly assembly;
  WindowGuard w(assembly.controller);
  // The dimensions have to exist before the balloons are placed, and the assertion keeps the test
  // from passing merely because there was no text to collide with.
  w->autoDimension();
  ASSERT_FALSE(w->currentSheet().dims.empty());
  // The sample drawing explodes the isometric view and sets the balloons.
  w->autoDrawing();
  const std::vector<Note> balloons = notesOfKind(w->currentSheet(), drawing::NoteBalloon);
  ASSERT_EQ(balloons.size(), 3u);
  // Comparing with an empty string instead of a flag makes a failure print what the balloon met.
  for (const Note& n : balloons) EXPECT_EQ(balloonClash(*w, n), QString()) << n.text.toStdString();
  EXPECT_EQ(hint(*w), QStringLiteral("3 Positionsnummern gesetzt, Stückliste eingeblendet"));

  w->resize(1400, 900);
  w->show();
  // The sheet is fitted once the window is really on screen with its final size, and the short
  // wait lets pending events such as repaints run before the picture is taken.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  w->canvas()->fitSheet();
  QTest::qWait(50);
  EXPECT_TRUE(w->grab().toImage().save(screenshotPath(QStringLiteral("auto-balloons-inside.png"))));
}

TEST(AutoBalloons, NothingWithoutRowsAndAHintWithoutViews) {
  OneViewWindow empty;
  empty.oneView(100, 100);
  // A marker text: if it is still there after the call, the command ended without a message. The
  // missing view further down does get one.
  empty.w->hintLabel()->setText(QStringLiteral("vorher"));
  empty.w->autoBalloons();
  EXPECT_TRUE(empty.sheet().notes.empty());
  EXPECT_FALSE(empty.sheet().bom);
  EXPECT_EQ(hint(*empty.w), QStringLiteral("vorher"));

  BoxDocument box;
  WindowGuard w(box.controller);
  w->currentSheet().views.clear();
  w->autoBalloons();
  EXPECT_TRUE(w->currentSheet().notes.empty());
  EXPECT_EQ(hint(*w), QStringLiteral("Zuerst eine Ansicht einfügen"));
}

// A part file gone missing keeps its row's balloon instead of losing it.
TEST(AutoBalloons, RowOfAMissingPartFileKeepsItsBalloon) {
  ThreePartAssembly assembly;
  const QString path = assembly.dir.filePath(QStringLiteral("baugruppe.tvpart"));
  {
    // The inner scope destroys this window before the file is opened again, so the later window
    // starts from what was saved. The change is recorded before saving.
    WindowGuard w(assembly.controller);
    w->autoBalloons();
    w->recordChange(QStringLiteral("Positionsnummern"));
    ASSERT_TRUE(assembly.controller.saveFile(path));
  }
  // Removed only after the assembly was saved with all three balloons, so the loaded sheet still
  // has a balloon for a row whose part can no longer be read.
  ASSERT_TRUE(QFile::remove(assembly.partPath(1)));
  QString error;
  ASSERT_TRUE(assembly.controller.openFile(path, &error)) << error.toStdString();
  WindowGuard w(assembly.controller);
  ASSERT_EQ(notesOfKind(w->currentSheet(), drawing::NoteBalloon).size(), 3u);
  w->autoBalloons();
  const std::vector<Note> balloons = notesOfKind(w->currentSheet(), drawing::NoteBalloon);
  QStringList texts;
  for (const Note& n : balloons) texts << n.text;
  texts.sort();
  EXPECT_EQ(texts, (QStringList{"1", "2", "3"}));
  // The hint counts the balloons placed by this run, two, while the sheet shows three: the one of
  // the missing part is carried over from the saved sheet.
  EXPECT_EQ(hint(*w), QStringLiteral("2 Positionsnummern gesetzt, Stückliste eingeblendet"));
}

TEST(AutoBalloons, OneBalloonIsNamedInTheSingular) {
  ThreePartAssembly assembly;
  // Leaves only the first block. The fixture has already committed all three, so the shortened
  // list needs a commit of its own.
  assembly.controller.document().components.resize(1);
  assembly.controller.commit(QStringLiteral("Baugruppe"));
  WindowGuard w(assembly.controller);
  w->autoBalloons();
  ASSERT_EQ(notesOfKind(w->currentSheet(), drawing::NoteBalloon).size(), 1u);
  EXPECT_EQ(hint(*w), QStringLiteral("1 Positionsnummer gesetzt, Stückliste eingeblendet"));
}

// The example of a part with components: the part's own aluminium plate
// 100 × 60 × 10 with a ⌀30 bore; a steel shaft ⌀30 from welle.tvpart in the
// bore, flush with the plate's top and reaching 50 mm below it, so that from
// the isometric direction the plate hides its upper part and its end face
// fills the bore; two steel cubes from stahl.tvpart standing on the plate.
struct PlateWithComponents {
  QTemporaryDir dir;
  app::DocumentController controller;

  PlateWithComponents() {
    model::Document& doc = controller.document();
    addPlate(doc, {{50, 30, 15}});
    const QString welle = dir.filePath(QStringLiteral("welle.tvpart"));
    const QString stahl = dir.filePath(QStringLiteral("stahl.tvpart"));
    model::Document shaft;
    // The cylinder runs from z = -50 to 10 around the bore's axis at (50, 30). As it is modelled
    // in its final place, its component is added with no offset.
    shaft.addFeature(
        QStringLiteral("import"),
        QJsonObject{
            {"file", "Welle"},
            {"brep", io::shapeToBlob(
                         BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(50, 30, -50), gp::DZ()), 15, 60).Shape())},
            {"names", QJsonArray{"Welle"}}},
        -1);
    EXPECT_TRUE(shaft.saveDocument(welle));
    model::Document cube;
    cube.addFeature(QStringLiteral("box"),
                    QJsonObject{{"length", "20 mm"}, {"width", "20 mm"}, {"height", "20 mm"}}, -1);
    EXPECT_TRUE(cube.saveDocument(stahl));
    const auto add = [&doc](int id, const char* name, const QString& path, double x, double y, double z) {
      model::Component c;
      c.id = id;
      c.name = QString::fromUtf8(name);
      c.path = path;
      // Elements 3, 7 and 11 are the last column of the row-major matrix, the translation; the
      // rest of the matrix keeps its default.
      c.m[3] = x;
      c.m[7] = y;
      c.m[11] = z;
      doc.components.push_back(c);
    };
    add(1, "stahl:1", stahl, 5, 5, 10);
    add(2, "welle:1", welle, 0, 0, 0);
    add(3, "stahl:2", stahl, 75, 35, 10);
    controller.commit(QStringLiteral("Baugruppe"));
    // Body ids from kComponentBodyBase upwards belong to components, so only the plate becomes
    // aluminium. This runs after the first commit because the ids are read from the computed
    // bodies, and it needs a second commit for the material.
    for (const auto& [id, body] : doc.finalState.bodies)
      if (id < model::kComponentBodyBase) doc.appearances[id].material = QStringLiteral("Aluminium");
    controller.commit(QStringLiteral("Werkstoff"));
  }
};

// The body a view shows at a point of it (view coordinates): the first solid
// that a line of sight, stepped from in front of the model, is inside of.
int seenBody(const model::Document& doc, int viewType, P2 at) {
  // The frame's X and Y directions span the view, and its Direction points towards the viewer,
  // which is why the walk below goes from +300 down to -300.
  const gp_Ax2 frame = drawing::viewAxes(viewType);
  const gp_Pnt through =
      frame.Location().Translated(gp_Vec(frame.XDirection()) * at.x + gp_Vec(frame.YDirection()) * at.y);
  // Each body gets its bounding box next to its classifier. The cheap box test comes first,
  // because a line that hits nothing takes about 12,000 steps and classifying a point is slow.
  std::map<int, std::pair<Bnd_Box, std::unique_ptr<BRepClass3d_SolidClassifier>>> solids;
  for (const auto& [id, body] : doc.finalState.bodies) {
    BRepBndLib::Add(body.shape, solids[id].first);
    solids[id].second = std::make_unique<BRepClass3d_SolidClassifier>(body.shape);
  }
  for (double t = 300; t > -300; t -= 0.05) {
    const gp_Pnt p = through.Translated(gp_Vec(frame.Direction()) * t);
    for (auto& [id, solid] : solids) {
      if (solid.first.IsOut(p)) continue;
      solid.second->Perform(p, 1e-7);
      // Only points strictly inside count; on a face the state is TopAbs_ON and the walk goes on.
      // This keeps faces shared by touching bodies from deciding, and a hit lies at most about one
      // step of 0.05 behind the visible surface.
      if (solid.second->State() == TopAbs_IN) return id;
    }
  }
  // Matches no body id, so a line of sight that misses the model fails the caller's search.
  return -1;
}

// A part's own bodies stand in its parts list after its components, in the
// dialog's CSV, on the drawing's list and with a balloon of their own; and
// every balloon points at what the view shows of a body of its row, not at
// one hidden behind another body.
TEST(AutoBalloons, PartWithComponentsListsAndPointsAtEveryBody) {
  PlateWithComponents part;
  const model::Document& doc = part.controller.document();
  ASSERT_EQ(doc.finalState.bodies.size(), 4u);
  const std::vector<model::BomRow> rows = doc.bomRows();
  // The two cubes share a file and merge into one row with quantity 2. The plate has no file, so
  // that column stays empty.
  EXPECT_EQ(app::bomCsvText(part.controller), QStringLiteral("Pos.;Benennung;Datei;Werkstoff;Menge\n"
                                                             "1;stahl;stahl.tvpart;Stahl;2\n"
                                                             "2;welle;welle.tvpart;Stahl;1\n"
                                                             "3;Platte;;Aluminium;1\n"));

  WindowGuard w(part.controller);
  RecordingSink list;
  w->drawPartsList(list);
  QStringList texts;
  for (const RecordedText& t : list.texts) texts << t.text;
  // The first five texts are the column heads. After them each row gives position, quantity, name,
  // material and file, an order different from the CSV's.
  EXPECT_EQ(texts.mid(5), (QStringList{"1", "2", "stahl", "Stahl", "stahl.tvpart", "2", "1", "welle", "Stahl",
                                       "welle.tvpart", "3", "1", "Platte", "Aluminium", ""}));

  const View* iso = firstOfType(w->currentSheet(), drawing::ViewIso);
  ASSERT_NE(iso, nullptr);
  const int isoId = iso->id;
  w->autoBalloons();
  const std::vector<Note> balloons = notesOfKind(w->currentSheet(), drawing::NoteBalloon);
  ASSERT_EQ(balloons.size(), 3u);
  for (const Note& n : balloons) {
    SCOPED_TRACE(n.text.toStdString());
    ASSERT_EQ(n.view, isoId);
    const int position = n.text.toInt();
    // Guards the index below: position 1 is rows[0]. A row may hold several bodies, and seeing any
    // one of them will do, such as either cube for position 1.
    ASSERT_TRUE(position >= 1 && position <= 3);
    const std::vector<int>& ids = rows[size_t(position - 1)].bodyIds;
    const int seen = seenBody(doc, drawing::ViewIso, n.anchor);
    EXPECT_TRUE(std::find(ids.begin(), ids.end(), seen) != ids.end()) << "sees body " << seen;
  }
}

// A 100 × 60 × 10 plate with two 10 mm and one 6 mm through hole along z.
struct PlateDocument {
  app::DocumentController controller;
  PlateDocument() {
    addPlate(controller.document(), {{20, 20, 5}, {80, 20, 5}, {50, 40, 3}});
    controller.commit(QStringLiteral("Platte"));
  }
};

TEST(AutoDrawing, PartGetsDetailBreakoutDatumFramesAndSecondSheet) {
  PlateDocument plate;
  ASSERT_FALSE(plate.controller.document().finalState.bodies.empty());
  WindowGuard w(plate.controller);
  // Emptied so that the command has a gap to fill; a text that is already there is kept, as the
  // next test shows.
  w->currentSheet().title[QStringLiteral("Allgemeintoleranz")] = QString();
  // Copies, because the command adds a detail view to the same vector and pointers into it could
  // dangle.
  const View front = *firstOfType(w->currentSheet(), drawing::ViewFront);
  const View top = *firstOfType(w->currentSheet(), drawing::ViewTop);
  const View left = *firstOfType(w->currentSheet(), drawing::ViewLeft);
  // The smallest full circle of all views, as the window projects it.
  drawing::ViewCircle smallest;
  smallest.radius = 1e18;
  // Only the top view looks along the holes and shows them as full circles. Should it have none,
  // the radius stays at 1e18 and the assertion stops the test.
  for (const drawing::ViewCircle& c : w->geometry(top).circles)
    if (c.radius < smallest.radius) smallest = c;
  ASSERT_NEAR(smallest.radius, 3, 1e-3);
  const int entries = plate.controller.entryCount();

  w->autoDrawing();

  EXPECT_EQ(labelsFrom(plate.controller, entries),
            (QStringList{"Einzelheit Z", "Vorschau", "Neues Blatt", "Ansicht einfügen"}));
  // A second sheet was added on the way, yet the window ends on the first one with the selection
  // tool active.
  EXPECT_EQ(w->sheetIndex(), 0);
  EXPECT_EQ(w->tool(), app::DrawingWindow::ToolSelect);
  const drawing::Sheet& sheet = w->currentSheet();
  const auto detail =
      std::find_if(sheet.views.begin(), sheet.views.end(), [](const View& v) { return v.isDetail(); });
  ASSERT_NE(detail, sheet.views.end());
  EXPECT_EQ(detail->detailOf, top.id);
  EXPECT_EQ(detail->letter, QStringLiteral("Z"));
  EXPECT_NEAR(detail->detailC.x, smallest.center.x, 0.2);
  EXPECT_NEAR(detail->detailC.y, smallest.center.y, 0.2);
  // The detail's circle has 2.2 times the hole's radius, here 6.6 for the 3 mm hole.
  EXPECT_NEAR(detail->detailR, 2.2 * 3, 0.2);

  const View* side = nullptr;
  for (const View& v : sheet.views)
    if (v.id == left.id) side = &v;
  ASSERT_NE(side, nullptr);
  EXPECT_TRUE(side->hasBreakout);
  // The breakout is stored as two opposite corners, smaller x and y first; strict comparisons rule
  // out an empty rectangle.
  EXPECT_LT(side->breakout[0], side->breakout[2]);
  EXPECT_LT(side->breakout[1], side->breakout[3]);

  const drawing::ViewProjection& g = w->geometry(front);
  const double s = sheet.scale * front.mul;
  // The view's lower edge in sheet millimetres, with y upwards. The datum's pos is measured from
  // it on the paper, while its anchor is compared with g.min.y in view coordinates.
  const double bottomEdge = front.y - s * (g.max.y - g.min.y) / 2;
  const std::vector<Note> datums = notesOfKind(sheet, drawing::NoteDatum);
  ASSERT_EQ(datums.size(), 1u);
  EXPECT_EQ(datums[0].text, QStringLiteral("A"));
  EXPECT_EQ(datums[0].view, front.id);
  EXPECT_NEAR(datums[0].pos.y, bottomEdge - 12, 1e-6);
  EXPECT_NEAR(datums[0].anchor.y, g.min.y, 1e-6);
  const std::vector<Note> frames = notesOfKind(sheet, drawing::NoteGdt);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].symbol, 1);
  EXPECT_EQ(frames[0].value, QStringLiteral("0,05"));
  EXPECT_TRUE(frames[0].datums.isEmpty());
  EXPECT_NEAR(frames[0].anchor.y, g.max.y, 1e-6);
  EXPECT_EQ(frames[1].symbol, 7);
  EXPECT_EQ(frames[1].value, QStringLiteral("0,1"));
  EXPECT_EQ(frames[1].datums, QStringList{QStringLiteral("A")});
  EXPECT_GE(frames[1].pos.x, 26);
  EXPECT_NEAR(frames[1].anchor.x, g.min.x, 1e-6);
  // Ascending ids show the order of creation: the datum comes before the frame that refers to its
  // letter.
  EXPECT_TRUE(datums[0].id < frames[0].id && frames[0].id < frames[1].id);

  EXPECT_TRUE(sheet.inspection);
  EXPECT_EQ(sheet.title.at(QStringLiteral("Allgemeintoleranz")), QStringLiteral("ISO 2768-m"));
  const auto& sheets = plate.controller.document().drawings;
  ASSERT_EQ(sheets.size(), 2u);
  ASSERT_EQ(sheets[1].views.size(), 1u);
  EXPECT_EQ(sheets[1].views[0].type, drawing::ViewIso);
  EXPECT_EQ(sheets[1].views[0].explode, 0);
}

TEST(AutoDrawing, TypedToleranceStaysAndCirclelessPartGetsCornerDetail) {
  BoxDocument box(80, 40, 30);
  WindowGuard w(box.controller);
  w->currentSheet().title[QStringLiteral("Allgemeintoleranz")] = QStringLiteral("ISO 2768-cL");
  const View front = *firstOfType(w->currentSheet(), drawing::ViewFront);
  // The projection is copied rather than referenced so that the expected values rest on the state
  // before the command.
  const drawing::ViewProjection g = w->geometry(front);
  w->autoDrawing();
  const drawing::Sheet& sheet = w->currentSheet();
  EXPECT_EQ(sheet.title.at(QStringLiteral("Allgemeintoleranz")), QStringLiteral("ISO 2768-cL"));
  const auto detail =
      std::find_if(sheet.views.begin(), sheet.views.end(), [](const View& v) { return v.isDetail(); });
  ASSERT_NE(detail, sheet.views.end());
  EXPECT_EQ(detail->detailOf, front.id);
  const double w0 = g.max.x - g.min.x;
  const double h0 = g.max.y - g.min.y;
  // Without a circle the detail sits a tenth of the way in from the lower left corner. A
  // projection of 80 × 30 gives a centre 8 and 3 from that corner and a radius of 0.08 · 80 = 6.4.
  EXPECT_NEAR(detail->detailC.x, g.min.x + 0.1 * w0, 0.2);
  EXPECT_NEAR(detail->detailC.y, g.min.y + 0.1 * h0, 0.2);
  EXPECT_NEAR(detail->detailR, 0.08 * std::max(w0, h0), 0.2);
}

TEST(AutoDrawing, SheetWithoutViewsStaysUnchanged) {
  BoxDocument box;
  WindowGuard w(box.controller);
  w->currentSheet().views.clear();
  // Records the emptied sheet first, so that the count taken next changes only if autoDrawing adds
  // an entry itself.
  w->recordChange(QStringLiteral("leer"));
  const int entries = box.controller.entryCount();
  w->autoDrawing();
  EXPECT_EQ(box.controller.entryCount(), entries);
  EXPECT_TRUE(w->currentSheet().notes.empty());
  EXPECT_EQ(box.controller.document().drawings.size(), 1u);
}

TEST(AutoDrawing, AssemblyGetsExplodedViewBalloonsAndPartsList) {
  ThreePartAssembly assembly;
  WindowGuard w(assembly.controller);
  // Counted with the window already open, so anything recorded while opening it is left out.
  // Unlike a part, which yields four entries, the assembly is recorded as a single one and gets no
  // second sheet.
  const int entries = assembly.controller.entryCount();
  w->autoDrawing();
  EXPECT_EQ(labelsFrom(assembly.controller, entries), QStringList{QStringLiteral("Baugruppenzeichnung")});
  const drawing::Sheet& sheet = w->currentSheet();
  const View* iso = firstOfType(sheet, drawing::ViewIso);
  ASSERT_NE(iso, nullptr);
  EXPECT_EQ(iso->explode, 0.6);
  EXPECT_EQ(iso->label, QStringLiteral("Explosionsdarstellung"));
  EXPECT_TRUE(sheet.bom);
  const std::vector<Note> balloons = notesOfKind(sheet, drawing::NoteBalloon);
  ASSERT_EQ(balloons.size(), 3u);
  for (const Note& n : balloons) EXPECT_EQ(n.view, iso->id);
  EXPECT_EQ(assembly.controller.document().drawings.size(), 1u);
}

}  // namespace
}  // namespace tvk::test
