// Painting a whole sheet: into an SVG that the test reads back element by
// element (widths, dashes, colours, texts) and into images.
#include "app/drawings/DrawingTools.h"
#include "app/drawings/DrawingWindow.h"
#include "app/theme/Theme.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/app/SheetRecording.h"
#include "tests/support/HangGuard.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QSvgGenerator>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using drawing::P2;
using drawing::View;
using drawing::ViewLine;
using drawing::ViewProjection;

// One drawn element of an SVG with the attributes of its group.
struct SvgItem {
  QString tag;
  // Holds the attributes of all enclosing groups with the element's own laid over them, so a
  // stroke set on an outer group is found here too.
  std::map<QString, QString> attributes;
  QString text;
  // Built from the merged transform attribute. A nearer group's matrix replaces an outer one and
  // is not multiplied with it.
  QTransform transform;

  QString get(const QString& name) const {
    const auto it = attributes.find(name);
    return it == attributes.end() ? QString() : it->second;
  }
  double width() const { return get(QStringLiteral("stroke-width")).toDouble(); }
  QString stroke() const { return get(QStringLiteral("stroke")); }
  // The dash pattern in the element's own units (Qt writes pen widths).
  std::vector<double> dashes() const {
    std::vector<double> out;
    const QString pattern = get(QStringLiteral("stroke-dasharray"));
    // A solid line has no pattern or the word none; both give an empty list, which is what the
    // class table compares against.
    if (pattern.isEmpty() || pattern == QLatin1String("none")) return out;
    // Each part is multiplied by the stroke width and rounded to 1/1000. With width 0.25 a part of
    // 12 becomes 3; with width 0.18 a part written as 16.6667 gives 3.000006 and is rounded to 3.
    for (const QString& part : pattern.split(','))
      out.push_back(std::round(part.toDouble() * width() * 1000) / 1000);
    return out;
  }
  std::vector<QPointF> points() const {
    std::vector<QPointF> out;
    // Skipping empty parts keeps a leading, trailing or double blank from turning into a false
    // point at (0, 0).
    for (const QString& pair : get(QStringLiteral("points")).split(' ', Qt::SkipEmptyParts)) {
      const QStringList xy = pair.split(',');
      out.push_back({xy.value(0).toDouble(), xy.value(1).toDouble()});
    }
    return out;
  }
  // A text's device position.
  QPointF at() const {
    // The x and y of a text are relative to its matrix, so they must go through the transform
    // before they can be compared with device positions.
    return transform.map(QPointF(get(QStringLiteral("x")).toDouble(), get(QStringLiteral("y")).toDouble()));
  }
};

// Reads the form matrix(a,b,c,d,e,f), whose order is that of QTransform's six-number constructor,
// with the translation last. Any other value, also an empty one, gives the identity.
QTransform svgMatrix(const QString& value) {
  if (!value.startsWith(QLatin1String("matrix("))) return {};
  // 7 is the length of the opening word with its bracket and 8 counts the closing bracket too:
  // from the 19 characters of matrix(1,0,0,1,5,6) the 11 in between remain.
  const QStringList n = value.mid(7, value.size() - 8).split(',');
  return QTransform(n.value(0).toDouble(), n.value(1).toDouble(), n.value(2).toDouble(),
                    n.value(3).toDouble(), n.value(4).toDouble(), n.value(5).toDouble());
}

// Flattens the SVG into its drawn elements in painting order. Each element gets a merged copy of
// its groups' attributes, so the tests need not know on which level Qt wrote a pen or a matrix.
std::vector<SvgItem> readSvg(const QByteArray& svg) {
  std::vector<SvgItem> items;
  // A stack with one map per open group. The empty map at the bottom stays, so back() is valid
  // outside any group.
  std::vector<std::map<QString, QString>> groups{{}};
  QXmlStreamReader xml(svg);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      // Starts from a copy of the innermost group's attributes; the element's own then overwrite
      // those of the same name.
      std::map<QString, QString> attributes = groups.back();
      for (const QXmlStreamAttribute& a : xml.attributes())
        attributes[a.name().toString()] = a.value().toString();
      const QString tag = xml.name().toString();
      if (tag == QLatin1String("g")) {
        // A group is only pushed and gives no item. Its end tag pops it again below, so pushes and
        // pops must stay paired.
        groups.push_back(attributes);
        continue;
      }
      // These elements draw nothing themselves. They are not pushed either, so attributes of the
      // svg root do not reach the items.
      if (tag == QLatin1String("svg") || tag == QLatin1String("title") || tag == QLatin1String("desc") ||
          tag == QLatin1String("defs"))
        continue;
      SvgItem item{tag, attributes, {}, svgMatrix(attributes[QStringLiteral("transform")])};
      // This moves the reader on to the end of the text element, so the attributes must have been
      // taken before.
      if (tag == QLatin1String("text")) item.text = xml.readElementText();
      items.push_back(item);
    } else if (xml.isEndElement() && xml.name() == QLatin1String("g")) {
      groups.pop_back();
    }
  }
  // The loop also ends at a parse error, so without this check a cut-off document would pass for a
  // short one.
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return items;
}

// The sheet at 4 px per mm as SVG.
std::vector<SvgItem> paintSvg(app::DrawingWindow& w, bool onScreen = false, QTransform* after = nullptr) {
  const auto [W, H] = drawing::sheetSize(w.currentSheet());
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator generator;
  generator.setOutputDevice(&buffer);
  // The view box equals the size in pixels, so one SVG unit is one device pixel and text positions
  // can be checked as 4 px per mm.
  generator.setSize(QSize(int(W * 4), int(H * 4)));
  generator.setViewBox(QRect(0, 0, int(W * 4), int(H * 4)));
  {
    // The painter has its own scope because the generator completes the document when painting
    // ends; the buffer may be read only after that.
    QPainter painter(&generator);
    // Scales by 4 and turns y upwards: the sheet's top edge y = H lands on device 0, and its
    // bottom edge y = 0 on 4 · H. The matrix stands in the groups, so polylines keep their points
    // and widths in sheet mm.
    w.paintSheet(&painter, QTransform(4, 0, 0, -4, 0, 4 * H), onScreen);
    // Read while the painter is still active; it shows whether paintSheet put the caller's
    // transform back.
    if (after) *after = painter.worldTransform();
  }
  return readSvg(buffer.data());
}

ViewLine line(int lineClass, P2 a, P2 b) {
  ViewLine l;
  l.lineClass = lineClass;
  l.points = {a, b};
  return l;
}

// A 40 × 20 projection with one line of every class at its own height.
ViewProjection classProjection() {
  ViewProjection g;
  g.min = {0, 0};
  g.max = {40, 20};
  // Class c lies at 2 + 3c, that is at 2, 5, 8, 11, 14 and 17. The heights differ, so a line found
  // on the sheet names its class.
  for (int c = 0; c <= 5; ++c) g.lines.push_back(line(c, {0, 2.0 + 3 * c}, {40, 2.0 + 3 * c}));
  return g;
}

// Puts the projection in the window's cache so that painting uses it as it is.
void setProjection(app::DrawingWindow& w, const View& view, const ViewProjection& g) {
  w.viewShape(0);
  // An entry under the same key is replaced, so a test can give the same view another projection
  // later and paint again.
  w.geometryCache()[app::viewGeometryKey(view)] = g;
}

// The polylines whose first point lies at that height on the sheet.
std::vector<SvgItem> linesAtY(const std::vector<SvgItem>& items, double y) {
  // Only the first point is compared, so a slanted or upright line is found as well if it starts
  // at that height. The order of painting is kept.
  std::vector<SvgItem> found;
  for (const SvgItem& item : items)
    if (item.tag == QLatin1String("polyline") && !item.points().empty() &&
        std::abs(item.points()[0].y() - y) < 1e-6)
      found.push_back(item);
  return found;
}

// The pointer refers into the given list, so that list must outlive it. With a temporary list the
// result is only good for a comparison with nullptr.
const SvgItem* textItem(const std::vector<SvgItem>& items, const QString& text) {
  for (const SvgItem& item : items)
    if (item.tag == QLatin1String("text") && item.text == text) return &item;
  return nullptr;
}

// The current sheet in that format at 1:1, without dimensions and notes.
drawing::Sheet& plainSheet(app::DrawingWindow& w, const QString& format) {
  // This is the window's own sheet, not a copy: later changes through the reference show in the
  // next painting. The views are left for the test to replace.
  drawing::Sheet& sheet = w.currentSheet();
  sheet.format = format;
  sheet.scale = 1;
  sheet.dims.clear();
  sheet.notes.clear();
  return sheet;
}

struct SheetPainting : ::testing::Test {
  // QSettings outlives the test run, so a logo stored earlier could otherwise add items to the
  // title block.
  void SetUp() override { QSettings().remove(QStringLiteral("titleBlock/logo")); }
};

TEST_F(SheetPainting, PaperFrameMarksAndLineClasses) {
  // The document is declared before the window built on its controller, so it is destroyed after
  // it.
  BoxDocument doc;
  WindowGuard w(doc.controller);
  for (const QString& format : {QStringLiteral("A4"), QStringLiteral("A3")}) {
    SCOPED_TRACE(format.toStdString());
    const bool a4 = format == QLatin1String("A4");
    drawing::Sheet& sheet = plainSheet(*w, format);
    View front = view(1, drawing::ViewFront, 100, 100);
    View plain = view(2, drawing::ViewFront, 100, 150);
    plain.center = false;
    plain.hasBreakout = false;
    sheet.views = {front};
    setProjection(*w, front, classProjection());
    const auto [W, H] = drawing::sheetSize(sheet);
    // Starts as something other than the identity, so the check below cannot pass on an untouched
    // default.
    QTransform after(2, 0, 0, 2, 1, 1);
    const std::vector<SvgItem> items = paintSvg(*w, false, &after);
    EXPECT_TRUE(after.isIdentity());

    // Paper first, then the frame.
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].tag, QStringLiteral("rect"));
    EXPECT_EQ(items[0].get("fill"), QStringLiteral("#ffffff"));
    EXPECT_EQ(items[0].get("width").toDouble(), W);
    EXPECT_EQ(items[0].get("height").toDouble(), H);
    EXPECT_EQ(items[1].tag, QStringLiteral("rect"));
    EXPECT_EQ(items[1].get("x").toDouble(), 20);
    EXPECT_EQ(items[1].get("y").toDouble(), 10);
    // The frame leaves 20 mm at the left and 10 mm on the other sides, 30 mm in the width and 20
    // mm in the height. On an A3 sheet of 420 × 297 it is 390 × 277.
    EXPECT_EQ(items[1].get("width").toDouble(), W - 30);
    EXPECT_EQ(items[1].get("height").toDouble(), H - 20);
    EXPECT_EQ(items[1].width(), 0.7);
    EXPECT_EQ(items[1].stroke(), QStringLiteral("#000000"));
    // Centre marks of 5 mm outside the frame, in painting order: bottom, top, left, right. Each
    // touches the frame with one end, for example the left one from x = 15 to 20.
    const std::vector<std::pair<QPointF, QPointF>> marks = {{{W / 2, 5}, {W / 2, 10}},
                                                            {{W / 2, H - 10}, {W / 2, H - 5}},
                                                            {{15, H / 2}, {20, H / 2}},
                                                            {{W - 10, H / 2}, {W - 5, H / 2}}};
    for (std::size_t i = 0; i < marks.size(); ++i) {
      SCOPED_TRACE(i);
      // The index fixes the order too: the marks must follow directly after paper and frame.
      ASSERT_EQ(items[2 + i].tag, QStringLiteral("polyline"));
      EXPECT_EQ(items[2 + i].points(), (std::vector<QPointF>{marks[i].first, marks[i].second}));
      EXPECT_EQ(items[2 + i].width(), 0.7);
    }

    // The view's box is 40 × 20 around (100, 100): its lines lie at y = 90 + 2 + 3c.
    struct ClassCase {
      int lineClass;
      double width;
      QString stroke;
      std::vector<double> dashes;
    };
    // On A4 each width is one step thinner than on A3, while the dash lengths in mm are the same.
    // That is why dashes() converts back from pen widths.
    const std::vector<ClassCase> classes = {
        {0, a4 ? 0.35 : 0.5, "#000000", {}},  {1, a4 ? 0.18 : 0.25, "#282828", {3, 1.5}},
        {2, a4 ? 0.35 : 0.5, "#000000", {}},  {3, a4 ? 0.18 : 0.25, "#000000", {12, 2, 1, 2}},
        {4, a4 ? 0.18 : 0.25, "#000000", {}}, {5, a4 ? 0.13 : 0.18, "#000000", {}},
    };
    for (const ClassCase& c : classes) {
      SCOPED_TRACE(c.lineClass);
      const std::vector<SvgItem> found = linesAtY(items, 92 + 3 * c.lineClass);
      // Exactly one hit shows that the class is neither left out nor drawn twice.
      ASSERT_EQ(found.size(), 1u);
      EXPECT_EQ(found[0].points(),
                (std::vector<QPointF>{{80, 92.0 + 3 * c.lineClass}, {120, 92.0 + 3 * c.lineClass}}));
      EXPECT_DOUBLE_EQ(found[0].width(), c.width);
      EXPECT_EQ(found[0].stroke(), c.stroke);
      EXPECT_EQ(found[0].dashes(), c.dashes);
      EXPECT_EQ(found[0].get("stroke-linecap"), QStringLiteral("butt"));
    }

    // Without centre lines: the class-3 line goes, the hidden line stays.
    sheet.views = {plain};
    setProjection(*w, plain, classProjection());
    const std::vector<SvgItem> without = paintSvg(*w);
    // This view is centred at y = 150, so its box starts at 140 and class c lies at 142 + 3c: 151
    // for the centre line and 145 for the hidden line.
    EXPECT_TRUE(linesAtY(without, 142 + 9).empty());
    EXPECT_EQ(linesAtY(without, 142 + 3).size(), 1u);

    // Title block through the painter sink: its outline and caption.
    EXPECT_FALSE(linesAtY(items, 55).empty());
    EXPECT_NE(textItem(items, format + QStringLiteral(" · Tarvik")), nullptr);
  }
}

TEST_F(SheetPainting, CaptionsAndCallouts) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  drawing::Sheet& sheet = plainSheet(*w, QStringLiteral("A3"));

  ViewProjection g;
  g.min = {0, 0};
  g.max = {40, 20};
  g.lines = {line(0, {0, 0}, {40, 0})};
  View section = view(1, drawing::ViewFront, 100, 200);
  section.section = true;
  View iso = view(2, drawing::ViewIso, 250, 200);
  View front = view(3, drawing::ViewTop, 100, 100);
  View labelled = view(4, drawing::ViewLeft, 250, 100);
  labelled.label = QStringLiteral("Ansicht X");
  sheet.views = {section, iso, front, labelled};
  // The section is left out here, since setProjection stores under the plain key and a section is
  // looked up under a longer one.
  for (const View& v : {iso, front, labelled}) setProjection(*w, v, g);
  // A section's projection is keyed with its scale.
  w->viewShape(0);
  w->geometryCache()[app::viewGeometryKey(section) + QStringLiteral("|S1")] = g;

  const std::vector<SvgItem> items = paintSvg(*w);
  // Device: 4 px per mm, y down from 4 · 297.
  const auto device = [](double x, double y) { return QPointF(4 * x, 4 * (297 - y)); };
  struct LabelCase {
    QString text;
    QPointF at;  // sheet mm, the box's bottom 4 mm lower
  };
  // The box is 20 mm high, so a view centred at y = 200 ends at 190 and its caption hangs from
  // 186; one centred at 100 gives 86.
  for (const LabelCase& c : std::vector<LabelCase>{{QStringLiteral("Schnitt A–A"), {100, 186}},
                                                   {QStringLiteral("Isometrie"), {250, 186}},
                                                   {QStringLiteral("Ansicht X"), {250, 86}}}) {
    SCOPED_TRACE(c.text.toStdString());
    const SvgItem* text = textItem(items, c.text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get("fill"), QStringLiteral("#464646"));
    EXPECT_EQ(text->get("font-size").toDouble(), 10);  // 2.5 mm at 4 px/mm
    EXPECT_EQ(text->get("font-family"), QStringLiteral("DejaVu Sans"));
    // Centred under the box, hanging from the point.
    EXPECT_NEAR(text->transform.dx(), device(c.at.x(), c.at.y()).x(), 1e-6);
    EXPECT_NEAR(text->transform.dy(), device(c.at.x(), c.at.y()).y(), 1e-6);
    // The matrix puts the origin on the anchor point. A negative x means that the text starts to
    // the left of it, and a positive y that its baseline is below, as device y runs down.
    EXPECT_LT(text->get("x").toDouble(), 0);
    EXPECT_GT(text->get("y").toDouble(), 0);
  }
  for (const SvgItem& item : items)
    EXPECT_NE(item.text, drawing::viewTypeName(drawing::ViewTop)) << "a plain view has no caption";

  // A detail with mul 2 of the top view, letter Z: "Z (2:1)" 3 mm above its box.
  View detail = view(5, drawing::ViewTop, 300, 60);
  // Refers to the top view above by its number, so that view must still be on the sheet when the
  // detail is painted.
  detail.detailOf = 3;
  detail.detailR = 5;
  detail.detailC = {20, 10};
  detail.mul = 2;
  detail.letter = QStringLiteral("Z");
  sheet.views.push_back(detail);
  const std::vector<SvgItem> withDetail = paintSvg(*w);
  const SvgItem* z = textItem(withDetail, QStringLiteral("Z (2:1)"));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->get("font-size").toDouble(), 20);
  EXPECT_EQ(z->get("fill"), QStringLiteral("#000000"));
  // The test stores no projection for the detail, so the height of its box is asked from the
  // window instead of being written down here.
  const ViewProjection& dg = w->layoutGeometry(detail);
  // Centre plus half the box height at scale 2, plus 3 mm. A projection 10 high would give 60 + 10
  // + 3 = 73.
  const double top = 60 + (dg.max.y - dg.min.y) * 2 / 2 + 3;
  EXPECT_NEAR(z->transform.dy(), device(300, top).y(), 1e-6);
  EXPECT_LT(z->get("y").toDouble(), 0) << "stands on the point";

  // Callouts.
  ViewProjection c = g;
  drawing::Callout outside;  // anchor left of the box, pointing up: shaft 6 mm, shelf right
  outside.anchor = {-10, 10};
  outside.direction = {0, 1};
  outside.text = QStringLiteral("M6");
  drawing::Callout zero;
  zero.anchor = {20, 10};
  zero.text = QStringLiteral("weg");
  c.callouts = {outside, zero};
  sheet.views = {front};
  // Replaces the projection stored for this view above. The box stays 40 × 20 around (100, 100),
  // so the anchor's x becomes 100 + (−10 − 20) = 70 and its y 100 + (10 − 10) = 100.
  setProjection(*w, front, c);
  const std::vector<SvgItem> callouts = paintSvg(*w);
  EXPECT_EQ(textItem(callouts, QStringLiteral("weg")), nullptr) << "a zero direction is skipped";
  // The anchor (−10, 10) lies at (70, 100) on the sheet; E = (70, 106); shelf
  // 2 · 3.5 · 0.62 + 2 = 6.34 mm to the right.
  const std::vector<SvgItem> shaft = linesAtY(callouts, 100);
  bool foundShaft = false;
  for (const SvgItem& s : shaft)
    if (s.points().size() == 2 && s.points()[1] == QPointF(70, 106)) {
      foundShaft = true;
      EXPECT_EQ(s.points()[0], QPointF(70, 100));
      EXPECT_EQ(s.width(), 0.25);
    }
  EXPECT_TRUE(foundShaft);
  const std::vector<SvgItem> shelf = linesAtY(callouts, 106);
  ASSERT_EQ(shelf.size(), 1u);
  EXPECT_NEAR(shelf[0].points()[1].x(), 70 + 6.34, 1e-9);
  bool arrow = false;
  for (const SvgItem& item : callouts)
    if (item.tag == QLatin1String("path") && item.get("fill") == QLatin1String("#000000") &&
        item.get("d").startsWith(QLatin1String("M70,100 L")))
      arrow = true;
  EXPECT_TRUE(arrow) << "a filled head with its tip at the anchor";
  const SvgItem* m6 = textItem(callouts, QStringLiteral("M6"));
  ASSERT_NE(m6, nullptr);
  // The text is centred over the shelf, 6.34 / 2 = 3.17 mm from its start, and sits 0.8 mm above
  // it. The zeros stand in for the coordinate that is not used.
  EXPECT_NEAR(m6->transform.dx(), device(70 + 3.17, 0).x(), 1e-6);
  EXPECT_NEAR(m6->transform.dy(), device(0, 106.8).y(), 1e-6);
  EXPECT_EQ(m6->get("font-size").toDouble(), 14);
}

TEST_F(SheetPainting, SelectionAndPreviewsOnlyOnScreen) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  drawing::Sheet& sheet = plainSheet(*w, QStringLiteral("A3"));
  View front = view(1, drawing::ViewFront, 100, 100);
  sheet.views = {front};
  ViewProjection g = classProjection();
  setProjection(*w, front, g);
  w->selectedView() = 1;
  // Taken from the theme, so the test follows a change of colours. name() gives the #rrggbb form
  // that the strokes are compared in.
  const QString accent = app::Theme::instance().accent3.darker(110).name();

  // 92 is the height of the class-0 line. The same selected view is painted twice, and only the
  // onScreen flag differs.
  const std::vector<SvgItem> selected = linesAtY(paintSvg(*w, true), 92);
  const std::vector<SvgItem> exported = linesAtY(paintSvg(*w, false), 92);
  ASSERT_EQ(selected.size(), 1u);
  ASSERT_EQ(exported.size(), 1u);
  EXPECT_EQ(selected[0].stroke(), QStringLiteral("#0078c8"));
  EXPECT_EQ(exported[0].stroke(), QStringLiteral("#000000"));

  struct PreviewCase {
    int tool;
    QString tag;
  };
  for (const PreviewCase& c : std::vector<PreviewCase>{{5, "rect"}, {4, "circle"}, {6, "polyline"}}) {
    SCOPED_TRACE(c.tool);
    // The tool must be chosen before activeTool() is asked. The cast holds only for numbers whose
    // tool is a PlacementTool.
    w->tool() = c.tool;
    static_cast<app::PlacementTool*>(w->activeTool())->points = {{200, 200}};
    // One point is placed and the cursor acts as the second, so the preview spans 30 mm across and
    // 20 mm up.
    w->sheetCursor() = {230, 220};
    std::vector<SvgItem> previews;
    for (const SvgItem& item : paintSvg(*w, true))
      if (item.stroke() == accent) previews.push_back(item);
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].tag, c.tag);
    EXPECT_EQ(previews[0].width(), 0.35);
    EXPECT_FALSE(previews[0].dashes().empty());
    if (c.tag == QLatin1String("circle")) {
      // The radius is the distance from the placed point to the cursor, about 36.06. The tolerance
      // allows for digits lost when the number is written as text.
      EXPECT_NEAR(previews[0].get("r").toDouble(), std::hypot(30, 20), 1e-3);
    }
    if (c.tag == QLatin1String("rect")) {
      EXPECT_EQ(previews[0].get("width").toDouble(), 30);
    }
    // The unfinished points are still set here, so only the onScreen flag keeps the preview out.
    for (const SvgItem& item : paintSvg(*w, false)) EXPECT_NE(item.stroke(), accent);
  }
  w->tool() = app::DrawingWindow::ToolNote;
  w->clickTool<app::NoteTool>().points = {{10, 10}};
  bool note = false;
  // The width of 0.3 tells this preview from those of the tools above, which use 0.35.
  for (const SvgItem& item : paintSvg(*w, true))
    if (item.stroke() == accent && item.width() == 0.3) note = true;
  EXPECT_TRUE(note);
}

TEST_F(SheetPainting, PartsListAndTitleBlockThroughThePainter) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  w->currentSheet().format = QStringLiteral("A4");
  w->currentSheet().bom = false;
  // Painted once without the list first, so the heading found below must come from the flag and
  // not from the title block.
  EXPECT_EQ(textItem(paintSvg(*w), QStringLiteral("Pos.")), nullptr);
  w->currentSheet().bom = true;
  const std::vector<SvgItem> items = paintSvg(*w);
  EXPECT_NE(textItem(items, QStringLiteral("Pos.")), nullptr);
  EXPECT_NE(textItem(items, QStringLiteral("Benennung")), nullptr);
  // The list's top line at y 68 across the block.
  bool top = false;
  // 287 is the right edge of the frame, 10 mm in from the edge of the 297 mm wide sheet.
  for (const SvgItem& item : linesAtY(items, 68))
    if (item.points().size() == 2 && item.points()[1] == QPointF(287, 68)) top = item.width() == 0.5;
  EXPECT_TRUE(top);
}

// Values from a hostile file: the painting stays bounded.
TEST_F(SheetPainting, HostileSheetPaintsQuickly) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  drawing::Sheet& sheet = w->currentSheet();
  sheet.scale = 1e300;
  sheet.style.textHeight = 1e6;
  sheet.views.clear();
  for (int i = 1; i <= 5000; ++i) {
    View v = view(i, i % 7, i % 400, i % 280);
    // Multiplied by the sheet scale, odd views come out at about 1 and even ones at 1e300.
    // Coordinates then reach about 4e301, which a double still holds, but their squares overflow
    // to infinity.
    v.mul = i % 2 ? 1e-300 : 1;
    v.label = QStringLiteral("X");
    sheet.views.push_back(v);
  }
  // Projections come from the cache: the test is about painting.
  w->viewShape(0);
  // Written straight into the cache, because setProjection would call viewShape again for each of
  // the 5000 views.
  for (const View& v : sheet.views) w->geometryCache()[app::viewGeometryKey(v)] = classProjection();
  QImage image(1200, 800, QImage::Format_RGB32);
  // Started after the set-up, so only the painting is timed.
  QElapsedTimer timer;
  timer.start();
  {
    QPainter painter(&image);
    // At 60 px per mm the image covers just the sheet's top left corner, about 20 × 13 mm, so most
    // views lie outside it.
    w->paintSheet(&painter, QTransform(60, 0, 0, -60, 0, 60 * 297), true);
  }
  // Only the time is checked, not the pixels. The shared limit is there to catch a painting that
  // hangs.
  EXPECT_LT(timer.elapsed(), tvk::test::kHangGuardMs);
}

}  // namespace
}  // namespace tvk::test
