// The note and surface-symbol tools driven by canvas clicks, the hit test of
// notes and the painting of notes and surface symbols.
#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/shell/DocumentController.h"
#include "drawing/Annotations.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/app/PromptAnswers.h"
#include "tests/app/SheetRecording.h"
#include "tests/app/ToolFixture.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using app::DrawingWindow;
using drawing::Note;
using drawing::P2;

// Keeps the outlines and areas a painter draws. With every feature the
// engine is handed the painter's own coordinates (here sheet millimetres).
class ShapeEngine : public RecordingEngine {
 public:
  void drawPath(const QPainterPath& path) override { shapes.push_back(path); }
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    QPolygonF polygon;
    for (int i = 0; i < count; ++i) polygon << points[i];
    if (mode != PolylineMode) polygon << points[0];
    QPainterPath path;
    path.addPolygon(polygon);
    shapes.push_back(path);
    filled.push_back(mode != PolylineMode && state->brush().style() != Qt::NoBrush);
  }
  void drawLines(const QLineF* lines, int count) override {
    for (int i = 0; i < count; ++i) {
      QPainterPath path(lines[i].p1());
      path.lineTo(lines[i].p2());
      shapes.push_back(path);
      filled.push_back(false);
    }
  }
  void drawEllipse(const QRectF& rect) override {
    QPainterPath path;
    path.addEllipse(rect);
    shapes.push_back(path);
    filled.push_back(false);
    ellipses.push_back(rect);
  }
  std::vector<QPainterPath> shapes;
  std::vector<bool> filled;
  std::vector<QRectF> ellipses;
};

class ShapeDevice : public RecordingDevice {
 public:
  QPaintEngine* paintEngine() const override { return &shapesEngine; }
  mutable ShapeEngine shapesEngine;
};

struct NoteTools : FrontViewTools {
  const drawing::ViewProjection& g() { return w->geometry(*front); }
  std::vector<Note>& notes() { return w->currentSheet().notes; }
};

TEST_F(NoteTools, NoteAnchoredOnTheSnappedVertexOrOnTheSheet) {
  w->setTool(DrawingWindow::ToolNote);
  const P2 corner = g().min;
  const P2 near = w->toSheet(*front, corner);
  click({near.x + 0.4, near.y + 0.3});
  EXPECT_EQ(hint(), QStringLiteral("Hinweis: Lage des Textes anklicken"));
  const int entries = doc.controller.entryCount();
  {
    auto seen = answerPrompts({"Fase"});
    click({250, 220});
    ASSERT_EQ(seen->size(), 1u);
    EXPECT_EQ((*seen)[0].title, QStringLiteral("Hinweis"));
    EXPECT_EQ((*seen)[0].label, QStringLiteral("Text:"));
    EXPECT_EQ((*seen)[0].preset, QString());
  }
  ASSERT_EQ(notes().size(), 1u);
  const Note& note = notes()[0];
  EXPECT_EQ(note.kind, drawing::NoteText);
  EXPECT_EQ(note.view, front->id);
  EXPECT_EQ(note.anchor.x, corner.x) << "exactly on the vertex";
  EXPECT_EQ(note.anchor.y, corner.y);
  EXPECT_EQ(note.pos.x, clicked({250, 220}).x);
  EXPECT_EQ(note.pos.y, clicked({250, 220}).y);
  EXPECT_EQ(note.text, QStringLiteral("Fase"));
  EXPECT_EQ(doc.controller.entryCount(), entries + 1);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Hinweis"));
  EXPECT_EQ(hint(), QStringLiteral("Hinweis: Bezugspunkt anklicken"));

  // Off every view: a sheet anchor that stays when the view moves.
  click({40, 260});
  {
    auto seen = answerPrompts({"  Entgratet  "});
    click({60, 270});
  }
  ASSERT_EQ(notes().size(), 2u);
  EXPECT_EQ(notes()[1].view, 0);
  EXPECT_EQ(notes()[1].text, QStringLiteral("Entgratet"));
  const P2 sheetAnchor = clicked({40, 260});
  EXPECT_EQ(notes()[1].anchor.x, sheetAnchor.x);
  front->x += 20;
  const P2 after = w->noteAnchor(notes()[1]);
  EXPECT_EQ(after.x, sheetAnchor.x);
  EXPECT_EQ(after.y, sheetAnchor.y);
  EXPECT_NEAR(w->noteAnchor(notes()[0]).x, near.x + 20, 1e-9) << "a view's note follows its view";

  // Blanks or a cancel: nothing, and the tool starts over.
  for (const std::optional<QString>& answer :
       {std::optional<QString>(QStringLiteral("   ")), std::optional<QString>()}) {
    const int before = doc.controller.entryCount();
    click({40, 200});
    auto seen = answerPrompts({PromptAnswer(answer)});
    click({60, 210});
    EXPECT_EQ(seen->size(), 1u);
    EXPECT_EQ(notes().size(), 2u);
    EXPECT_EQ(doc.controller.entryCount(), before);
    EXPECT_EQ(hint(), QStringLiteral("Hinweis: Bezugspunkt anklicken"));
    EXPECT_TRUE(w->clickTool<app::NoteTool>().points.empty());
  }
}

TEST_F(NoteTools, SurfaceSymbolOnTheSideOfTheSecondClick) {
  w->setTool(DrawingWindow::ToolSurface);
  const QString start = hint();
  click({30, 260});  // off every view: nothing at all
  EXPECT_EQ(hint(), start);
  click({front->x, front->y});  // inside the view, on no edge
  EXPECT_EQ(hint(), QStringLiteral("Oberflächenangabe: eine Kante anklicken"));

  // The bottom edge of the front view; a click below it is outside the material.
  const P2 mid{(g().min.x + g().max.x) / 2, g().min.y};
  const P2 onEdge = w->toSheet(*front, {mid.x - 5, mid.y});
  click(onEdge);
  EXPECT_EQ(
      hint(),
      QStringLiteral(
          "Oberflächenangabe: Seite anklicken, auf der das Symbol stehen soll (außerhalb des Materials)"));
  const int entries = doc.controller.entryCount();
  {
    auto seen =
        answerPrompts({PromptAnswer(QStringLiteral("Ra 3,2"), QStringLiteral("surface-roughness.png")),
                       "materialabtrennend (spanend)"});
    click({onEdge.x, onEdge.y - 15});
    ASSERT_EQ(seen->size(), 2u);
    const SeenPrompt& roughness = (*seen)[0];
    EXPECT_EQ(roughness.title, QStringLiteral("Oberflächenangabe"));
    EXPECT_EQ(roughness.label, QStringLiteral("Rauheit (ISO 1302):"));
    EXPECT_EQ(roughness.items,
              QStringList({"Ra 0,4", "Ra 0,8", "Ra 1,6", "Ra 3,2", "Ra 6,3", "Ra 12,5", "Rz 25"}));
    EXPECT_EQ(roughness.preset, QStringLiteral("Ra 3,2"));
    EXPECT_TRUE(roughness.editable);
    EXPECT_FALSE(roughness.picture.isNull());
    const SeenPrompt& process = (*seen)[1];
    EXPECT_EQ(process.label, QStringLiteral("Fertigungsverfahren:"));
    EXPECT_EQ(process.items,
              QStringList({"beliebig", "materialabtrennend (spanend)", "ohne Materialabtrag"}));
    EXPECT_EQ(process.preset, QStringLiteral("materialabtrennend (spanend)"));
    EXPECT_FALSE(process.editable);
  }
  ASSERT_EQ(notes().size(), 1u);
  const Note& symbol = notes()[0];
  EXPECT_EQ(symbol.kind, drawing::NoteSurface);
  EXPECT_EQ(symbol.view, front->id);
  EXPECT_NEAR(symbol.anchor.y, g().min.y, 1e-9) << "the foot point lies on the edge";
  EXPECT_NEAR(symbol.anchor.x, w->fromSheet(*front, clicked(onEdge)).x, 1e-9);
  EXPECT_NEAR(symbol.pos.x, 0, 1e-12);
  EXPECT_NEAR(symbol.pos.y, -1, 1e-12) << "towards the side click";
  EXPECT_EQ(symbol.process, 1);
  EXPECT_EQ(symbol.text, QStringLiteral("Ra 3,2"));
  EXPECT_EQ(doc.controller.entryCount(), entries + 1);
  EXPECT_EQ(doc.controller.undoLabel(), QStringLiteral("Oberflächenangabe"));
  EXPECT_EQ(hint(), QStringLiteral("Oberflächenangabe: Kante anklicken"));

  // The other side flips the normal; a typed roughness and another process.
  click(onEdge);
  {
    auto seen = answerPrompts({"Rz 6,3", "ohne Materialabtrag"});
    click({onEdge.x, onEdge.y + 15});
  }
  ASSERT_EQ(notes().size(), 2u);
  EXPECT_NEAR(notes()[1].pos.y, 1, 1e-12);
  EXPECT_EQ(notes()[1].text, QStringLiteral("Rz 6,3"));
  EXPECT_EQ(notes()[1].process, 2);

  // A cancel at either prompt stores nothing.
  for (int cancelAt = 0; cancelAt < 2; ++cancelAt) {
    const int before = doc.controller.entryCount();
    click(onEdge);
    auto seen = answerPrompts(cancelAt == 0 ? std::vector<PromptAnswer>{std::nullopt}
                                            : std::vector<PromptAnswer>{"Ra 1,6", std::nullopt});
    click({onEdge.x, onEdge.y - 15});
    EXPECT_EQ(seen->size(), std::size_t(cancelAt + 1));
    EXPECT_EQ(notes().size(), 2u);
    EXPECT_EQ(doc.controller.entryCount(), before);
    EXPECT_EQ(w->clickTool<app::SurfaceTool>().pick.kind, app::DimPick::None) << "the pick is used up";
  }
}

// The second click's geometry on a pending pick, without the first click's search.
struct PendingPick : NoteTools {
  Note place(const app::DimPick& pick, P2 firstInView, P2 secondInView) {
    w->setTool(DrawingWindow::ToolSurface);
    app::SurfaceTool& surface = w->clickTool<app::SurfaceTool>();
    surface.pick = pick;
    surface.view = front->id;
    surface.pickPoint = firstInView;
    const std::size_t before = notes().size();
    auto seen = answerPrompts({"Ra 3,2", "beliebig"});
    w->surfaceNoteTool(w->toSheet(*front, secondInView), 1);
    if (notes().size() == before) return {};
    return notes().back();
  }
};

TEST_F(PendingPick, NormalsOfLinesAndCircles) {
  // On the line itself the computed normal stays: (−d.y, d.x)/|d| of a → b.
  // The line runs through the second click as the tool reads it back.
  const double y = w->fromSheet(*front, w->toSheet(*front, {7, 0})).y;
  Note onLine = place({app::DimPick::Edge, {0, y}, {10, y}, 0}, {4, y}, {7, 0});
  EXPECT_NEAR(onLine.pos.x, 0, 1e-12);
  EXPECT_NEAR(onLine.pos.y, 1, 1e-12);
  // The foot is the projection of the first click onto the infinite line.
  Note beyond = place({app::DimPick::Edge, {0, 0}, {10, 10}, 0}, {14, 12}, {0, 20});
  EXPECT_NEAR(beyond.anchor.x, 13, 1e-12);
  EXPECT_NEAR(beyond.anchor.y, 13, 1e-12);
  EXPECT_NEAR(beyond.pos.x, -std::sqrt(0.5), 1e-12);
  EXPECT_NEAR(beyond.pos.y, std::sqrt(0.5), 1e-12);
  // A circle: the normal runs from the centre through the first click.
  Note arc = place({app::DimPick::Arc, {0, 0}, {}, 5}, {3, -4}, {6, -8});
  EXPECT_NEAR(arc.anchor.x, 3, 1e-12);
  EXPECT_NEAR(arc.pos.x, 0.6, 1e-12);
  EXPECT_NEAR(arc.pos.y, -0.8, 1e-12);
  // Clicked at the centre of a circle: straight up.
  Note centre = place({app::DimPick::Circle, {2, 2}, {}, 0.1}, {2, 2}, {2, 5});
  EXPECT_EQ(centre.pos.x, 0);
  EXPECT_EQ(centre.pos.y, 1);
}

TEST_F(PendingPick, ZeroLengthEdgeIsRefused) {
  w->setTool(DrawingWindow::ToolSurface);
  app::SurfaceTool& surface = w->clickTool<app::SurfaceTool>();
  surface.pick = {app::DimPick::Edge, {3, 3}, {3, 3}, 0};
  surface.view = front->id;
  surface.pickPoint = {3, 4};
  const int entries = doc.controller.entryCount();
  w->surfaceNoteTool(w->toSheet(*front, {3, 8}), 1);  // no prompt may open
  EXPECT_TRUE(notes().empty());
  EXPECT_EQ(doc.controller.entryCount(), entries);
  EXPECT_EQ(hint(), QStringLiteral("Oberflächenangabe: eine Kante anklicken"));
  EXPECT_EQ(w->clickTool<app::SurfaceTool>().pick.kind, app::DimPick::None);
}

TEST_F(NoteTools, NoteAtFindsTheFirstHitInSheetOrder) {
  drawing::Sheet& sheet = w->currentSheet();
  const auto add = [&](int kind, P2 anchor, P2 pos, int viewId = 0) {
    Note note;
    note.id = sheet.next++;
    note.kind = kind;
    note.anchor = anchor;
    note.pos = pos;
    note.view = viewId;
    note.value = QStringLiteral("0,05");
    sheet.notes.push_back(note);
    return note.id;
  };
  const int datum = add(drawing::NoteDatum, {0, 0}, {300, 200});
  const int balloon = add(drawing::NoteBalloon, {0, 0}, {300, 230});
  const int gdt = add(drawing::NoteGdt, {0, 0}, {300, 100});
  const int text = add(drawing::NoteText, {250, 60}, {320, 60});
  const int surface = add(drawing::NoteSurface, {2, 3}, {0, 1}, front->id);
  const int overlapping = add(drawing::NoteBalloon, {0, 0}, {302, 200});
  const P2 surfaceAnchor = w->toSheet(*front, {2, 3});
  const QRectF frame = w->gdtFrameRect(sheet.notes[2]);
  struct Case {
    P2 point;
    int expected;
  };
  const Case cases[] = {
      {{300 + 5.9, 200}, datum},        // tolerance 1 + 5 mm
      {{300 + 6.1, 200}, overlapping},  // beyond the datum, within the later balloon
      {{300, 230 - 5.9}, balloon},
      {{300, 230 - 6.1}, 0},
      {{frame.right() + 0.9, 100}, gdt},  // the frame grown by the tolerance
      {{frame.right() + 1.1, 100}, 0},
      {{320, 65.9}, text},  // near the text position
      {{250.9, 60}, text},  // on the anchor
      {{251.1, 60}, 0},
      {{surfaceAnchor.x, surfaceAnchor.y + 4 + 5.9}, surface},  // 4 mm above the anchor
  };
  for (const Case& c : cases) EXPECT_EQ(w->noteAt(c.point, 1), c.expected) << c.point.x << ", " << c.point.y;
}

// Paints the current sheet's notes in sheet millimetres on a recording device.
std::vector<QPainterPath> paintedNotes(DrawingWindow& window, std::vector<bool>* filled = nullptr,
                                       std::vector<QRectF>* ellipses = nullptr) {
  ShapeDevice device;
  QPainter painter(&device);
  const QTransform transform(4, 0, 0, -4, 0, 4 * 297);
  painter.setTransform(transform);
  window.paintNotes(painter, transform, false);
  painter.end();
  if (filled) *filled = device.shapesEngine.filled;
  if (ellipses) *ellipses = device.shapesEngine.ellipses;
  return device.shapesEngine.shapes;
}

TEST_F(NoteTools, PaintedSurfaceSymbolsAndNotes) {
  drawing::Sheet& sheet = w->currentSheet();
  const double b = 4.9;  // 1.4 h at h 3.5
  const double t = std::tan(M_PI / 6);
  Note up;
  up.id = sheet.next++;
  up.kind = drawing::NoteSurface;
  up.anchor = {100, 50};
  up.pos = {0, 1};
  up.text = QStringLiteral("Ra 3,2");
  sheet.notes = {up};
  {
    std::vector<QRectF> ellipses;
    const std::vector<QPainterPath> shapes = paintedNotes(*w, nullptr, &ellipses);
    // The legs stand on the anchor: 4.9 and 9.8 mm high.
    QRectF legs;
    for (const QPainterPath& path : shapes) legs |= path.boundingRect();
    EXPECT_NEAR(legs.top(), 50, 1e-6);
    EXPECT_NEAR(legs.left(), 100 - b * t, 1e-6);
    bool shortLeg = false, longLeg = false;
    for (const QPainterPath& path : shapes) {
      const QRectF r = path.boundingRect();
      shortLeg |= std::abs(r.height() - b) < 1e-6 && std::abs(r.top() - 50) < 1e-6;
      longLeg |= std::abs(r.height() - 2 * b) < 1e-6 && std::abs(r.top() - 50) < 1e-6;
    }
    EXPECT_TRUE(shortLeg);
    EXPECT_TRUE(longLeg);
    EXPECT_TRUE(ellipses.empty()) << "process 0 has no circle";
  }
  // Process 1 closes the triangle with a bar at height b; process 2 adds the circle.
  sheet.notes[0].process = 1;
  {
    bool bar = false;
    for (const QPainterPath& path : paintedNotes(*w)) {
      const QRectF r = path.boundingRect();
      bar |= std::abs(r.height()) < 1e-9 && std::abs(r.top() - 50 - b) < 1e-6 &&
             std::abs(r.width() - 2 * b * t) < 1e-6;
    }
    EXPECT_TRUE(bar);
  }
  sheet.notes[0].process = 2;
  {
    std::vector<QRectF> ellipses;
    paintedNotes(*w, nullptr, &ellipses);
    ASSERT_EQ(ellipses.size(), 1u);
    EXPECT_NEAR(ellipses[0].width(), 0.6 * b, 1e-9);
    EXPECT_NEAR(ellipses[0].center().x(), 100 + 0.5 * b * t, 1e-9);
    EXPECT_NEAR(ellipses[0].center().y(), 50 + 0.62 * b, 1e-9);
  }
  // A sideways normal: a leader 2.2 b long, a reference line to the left for n.x < 0.
  for (const double nx : {1.0, -1.0}) {
    sheet.notes[0].process = 0;
    sheet.notes[0].pos = {nx, 0};
    std::vector<bool> filled;
    const std::vector<QPainterPath> shapes = paintedNotes(*w, &filled);
    bool leader = false;
    for (const QPainterPath& path : shapes) {
      const QRectF r = path.boundingRect();
      leader |= std::abs(r.width() - 2.2 * b) < 1e-6 && std::abs(r.height()) < 1e-9 &&
                std::abs(r.top() - 50) < 1e-9;
    }
    EXPECT_TRUE(leader) << nx;
    EXPECT_TRUE(std::find(filled.begin(), filled.end(), true) != filled.end())
        << "an arrowhead at the anchor";
    // The reference line runs from the leader's end away from the anchor.
    const double O = 100 + nx * 2.2 * b;
    const double length = 1.6 * b + app::dimTextWidth(drawing::DimText{QStringLiteral("Ra 3,2")}, 3.5) + 2;
    bool reference = false;
    for (const QPainterPath& path : shapes) {
      const QRectF r = path.boundingRect();
      reference |= std::abs(r.height()) < 1e-9 && std::abs(r.top() - 50) < 1e-9 &&
                   std::abs(r.width() - length) < 1e-6 &&
                   std::abs((nx > 0 ? r.left() : r.right()) - O) < 1e-6;
    }
    EXPECT_TRUE(reference) << nx;
  }

  // A note: leader to the text position, a shoulder of text width + 2 mm away from the anchor.
  Note text;
  text.id = sheet.next++;
  text.kind = drawing::NoteText;
  text.anchor = {100, 50};
  text.pos = {150, 80};
  text.text = QStringLiteral("Fase");
  sheet.notes = {text};
  const double width = app::dimTextWidth(drawing::DimText{QStringLiteral("Fase")}, 3.5);
  std::vector<bool> filled;
  bool leader = false, shoulder = false;
  for (const QPainterPath& path : paintedNotes(*w, &filled)) {
    const QRectF r = path.boundingRect();
    leader |= std::abs(r.left() - 100) < 1e-6 && std::abs(r.right() - 150) < 1e-6 &&
              std::abs(r.height() - 30) < 1e-6;
    shoulder |=
        std::abs(r.left() - 150) < 1e-6 && std::abs(r.width() - width - 2) < 1e-6 && r.height() < 1e-9;
  }
  EXPECT_TRUE(leader);
  EXPECT_TRUE(shoulder);
  EXPECT_TRUE(std::find(filled.begin(), filled.end(), true) != filled.end());
}

}  // namespace
}  // namespace tvk::test
