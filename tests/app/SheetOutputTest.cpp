// The sheet outputs: the painter sink on images and a recording paint device,
// the DXF sink read back pair by pair, and the title block and parts list
// drawn into a sink that keeps the calls.
#include "app/drawings/DrawingWindow.h"
#include "drawing/Sheet.h"
#include "drawing/SheetSink.h"
#include "drawing/TitleBlock.h"
#include "tests/TestPaths.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/app/SheetRecording.h"
#include "tests/support/HangGuard.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace tvk::test {
namespace {

using app::SheetSink;

// Equals 0x84, the value other cases here write out: Qt's horizontal centre 0x04 plus vertical
// centre 0x80.
constexpr int kHCenterVCenter = Qt::AlignHCenter | Qt::AlignVCenter;

// ---- DXF sink ----

TEST(SheetOutput, DxfSinkLayersPlacesAndDropsWhatDxfCannotHold) {
  // Each case draws into its own fresh sink. The expected entities are compared in drawing order,
  // and a case that leaves the vertices empty checks type and layer only.
  struct Case {
    const char* name;
    std::function<void(SheetSink&)> draw;
    std::vector<DxfEntity> expected;
  };
  QPolygonF triangle({{0, 0}, {10, 0}, {5, 8}});
  const std::vector<Case> cases = {
      {"frame line",
       [](SheetSink& s) {
         s.line({0, 0}, {10, 0}, 0.5);
       },
       {{"LINE", "RAHMEN"}}},
      {"exactly 0.45",
       [](SheetSink& s) {
         // The limit belongs to the thick side: 0.45 still lands on RAHMEN, while 0.44 in the next
         // case goes to BEMASSUNG.
         s.line({0, 0}, {10, 0}, 0.45);
       },
       {{"LINE", "RAHMEN"}}},
      {"0.44",
       [](SheetSink& s) {
         s.line({0, 0}, {10, 0}, 0.44);
       },
       {{"LINE", "BEMASSUNG"}}},
      {"0.35 line",
       [](SheetSink& s) {
         s.line({0, 0}, {10, 0}, 0.35);
       },
       {{"LINE", "BEMASSUNG"}}},
      {"0.18 circle",
       [](SheetSink& s) {
         s.circle({1, 2}, 3, 0.18);
       },
       {{"CIRCLE", "BEMASSUNG"}}},
      {"0.5 circle",
       [](SheetSink& s) {
         s.circle({1, 2}, 3, 0.5);
       },
       {{"CIRCLE", "RAHMEN"}}},
      {"0.5 polyline",
       [](SheetSink& s) {
         s.polyline(QPolygonF({{0, 0}, {1, 1}, {2, 0}}), 0.5);
       },
       {{"POLYLINE", "RAHMEN", {{0, 0}, {1, 1}, {2, 0}}}}},
      {"0.35 polyline",
       [](SheetSink& s) {
         s.polyline(QPolygonF({{0, 0}, {1, 1}}), 0.35);
       },
       {{"POLYLINE", "BEMASSUNG", {{0, 0}, {1, 1}}}}},
      {"one-point polyline",
       [](SheetSink& s) {
         // A single point spans no segment, so the sink has to leave out the whole entity rather
         // than write a polyline with one vertex.
         s.polyline(QPolygonF({{0, 0}}), 0.5);
       },
       {}},
      {"filled triangle",
       [triangle](SheetSink& s) { s.polygon(triangle); },
       {{"POLYLINE", "BEMASSUNG", {{0, 0}, {10, 0}, {5, 8}, {0, 0}}}}},
      {"empty polygon", [](SheetSink& s) { s.polygon(QPolygonF()); }, {}},
      {"image",
       [](SheetSink& s) {
         // The picture has real pixels, so the empty result shows that the sink drops images and
         // not that there was nothing to draw.
         QImage image(30, 10, QImage::Format_RGB32);
         image.fill(Qt::red);
         s.image(QRectF(0, 0, 34, 15), image);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray out;
    // The sink is a temporary that is destroyed at the end of this statement; the buffer it writes
    // to outlives it and is read on the next line.
    c.draw(*app::makeDxfSink(out));
    const std::vector<DxfEntity> found = dxfEntities(out);
    // An assertion rather than an expectation, because the loop below indexes both lists with the
    // same counter.
    ASSERT_EQ(found.size(), c.expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(found[i].type, c.expected[i].type);
      EXPECT_EQ(found[i].layer, c.expected[i].layer);
      if (!c.expected[i].vertices.empty()) {
        EXPECT_EQ(found[i].vertices, c.expected[i].vertices);
      }
    }
  }
}

TEST(SheetOutput, DxfSinkTextsStartAtTheEstimatedBaseline) {
  struct Case {
    QString text;
    double height;
    int alignment;
    QPointF at;
    // The left end of the baseline. "AB" centred on (50, 20) moves left by half its width, 50 - 3
    // = 47, and down by half its height, 20 - 2.5 = 17.5. Top alignment moves down by the full
    // height, bottom alignment not at all, and right alignment moves left by the full width:
    // "ABCD" at 2.5 mm is 6 mm wide, so 100 - 6 = 94.
    QPointF expected;
  };
  // Width estimate: code units × height × 0.6; "AB" at 5 mm is 6 mm wide.
  const std::vector<Case> cases = {
      {QStringLiteral("AB"), 5, 0x84, {50, 20}, {47, 17.5}},
      {QStringLiteral("AB"), 5, 0x41, {50, 20}, {50, 20}},
      {QStringLiteral("AB"), 5, 0x21, {50, 20}, {50, 15}},
      {QStringLiteral("ABCD"), 2.5, 0x22, {100, 50}, {94, 47.5}},
      // Counted before the DXF mapping: "⌀" is one unit, though written as three bytes.
      {QStringLiteral("⌀20"), 5, 0x42, {50, 20}, {41, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString() + " " + std::to_string(c.alignment));
    QByteArray out;
    auto sink = app::makeDxfSink(out);
    sink->colour = Qt::red;
    // Bold and both colours are set in each case, so a sink that let them influence the estimated
    // width or the position would fail here.
    sink->text(c.at, c.height, c.text, c.alignment, true, Qt::green);
    // The sink is still alive at this point, so the text must have reached the buffer by the time
    // text() returns and not only when the sink is destroyed.
    const std::vector<DxfEntity> found = dxfEntities(out);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].type, "TEXT");
    EXPECT_EQ(found[0].layer, "TEXT");
    // DXF group codes: 10 and 20 hold the insertion point, 40 the text height and 50 the rotation.
    EXPECT_NEAR(found[0].number(10), c.expected.x(), 1e-9);
    EXPECT_NEAR(found[0].number(20), c.expected.y(), 1e-9);
    EXPECT_NEAR(found[0].number(40), c.height, 1e-9);
    EXPECT_EQ(found[0].number(50), 0);
  }
  // Colour and bold leave the file as it was.
  QByteArray plain;
  QByteArray coloured;
  app::makeDxfSink(plain)->text({1, 2}, 3, QStringLiteral("x"), 0x41, false, QColor());
  {
    auto sink = app::makeDxfSink(coloured);
    sink->colour = Qt::blue;
    sink->text({1, 2}, 3, QStringLiteral("x"), 0x41, true, Qt::red);
  }
  // Comparing whole files byte for byte also catches an extra group that the pair reader would
  // pass over.
  EXPECT_EQ(plain, coloured);
  QByteArray black;
  QByteArray blue;
  app::makeDxfSink(black)->line({0, 0}, {1, 1}, 0.25);
  {
    auto sink = app::makeDxfSink(blue);
    sink->colour = Qt::blue;
    sink->line({0, 0}, {1, 1}, 0.25);
  }
  EXPECT_EQ(black, blue);
}

// ---- painter sink ----

// 4 px per mm, y up, on an image of 200 × 100 mm.
struct SheetImage {
  // Pixel x is scale × x and pixel y is scale × (100 - y), so the sheet's top left corner (0, 100)
  // mm falls on pixel (0, 0). The sheet is fixed at 200 × 100 mm; only the resolution varies.
  explicit SheetImage(double scale = 4) : transform(scale, 0, 0, -scale, 0, 100 * scale) {
    image = QImage(int(200 * scale), int(100 * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    // The image must have its final size before this call. The painter works directly on the
    // member, so replacing the image while painting would pull the device away from under it.
    painter.begin(&image);
    painter.setTransform(transform);
    sink = app::makePainterSink(&painter, transform);
  }
  // Takes things down in dependency order: the sink, which holds a pointer to the painter, then
  // the painter, then the image is handed out. Nothing can be drawn afterwards because the sink is
  // null, but the transform remains usable for finding pixels.
  QImage finish() {
    sink.reset();
    painter.end();
    return image;
  }
  // Members are destroyed in reverse order, sink, painter, image. That keeps the painter's device
  // alive long enough even when a failed assertion leaves a test before finish().
  QTransform transform;
  QImage image;
  QPainter painter;
  std::unique_ptr<SheetSink> sink;
};

TEST(SheetOutput, PainterSinkTextSizesAlignmentAndUprightType) {
  {
    // 2.5 mm at 0.4 px/mm is 1 px: not drawn. At 1 px/mm 2.5 px.
    RecordingDevice device;
    QPainter painter(&device);
    app::makePainterSink(&painter, QTransform(0.4, 0, 0, -0.4, 0, 100))
        ->text({10, 10}, 2.5, QStringLiteral("klein"), 0x41, false, QColor());
    app::makePainterSink(&painter, QTransform(1, 0, 0, -1, 0, 100))
        ->text({10, 10}, 2.5, QStringLiteral("lesbar"), 0x41, true, QColor());
    painter.end();
    // Exactly one text: the 1 px one must not reach the paint engine at all, not even as an empty
    // or tiny item.
    ASSERT_EQ(device.engine.texts.size(), 1u);
    EXPECT_EQ(device.engine.texts[0].text, QStringLiteral("lesbar"));
    // Font pixel sizes are whole numbers, and 2.5 px is expected to round up to 3.
    EXPECT_EQ(device.engine.texts[0].pixelSize, 3);
    EXPECT_EQ(device.engine.texts[0].weight, QFont::Bold);
    EXPECT_EQ(device.engine.texts[0].family, QStringLiteral("DejaVu Sans"));
  }
  // The point (100, 50) mm is the pixel (400, 200).
  struct Case {
    int alignment;
    // Receives the bounding box of the dark pixels. Pixel y grows downwards, so a smaller value
    // means higher on the sheet.
    std::function<void(const QRect&)> check;
  };
  const std::vector<Case> cases = {
      {kHCenterVCenter,
       [](const QRect& ink) {
         EXPECT_NEAR(ink.center().x(), 400, 3);
         // Vertically the ink only has to lie on both sides of the point. Capitals do not fill the
         // font's line height evenly, so their centre need not match that of the line.
         EXPECT_LT(ink.top(), 200);
         EXPECT_GT(ink.bottom(), 200);
       }},
      {Qt::AlignRight | Qt::AlignVCenter,
       [](const QRect& ink) {
         EXPECT_LE(ink.right(), 401);
         // Allows for the blank space after the last letter: at 10 mm and 4 px/mm the type is 40
         // px high, and up to 7 px may stay empty at the right.
         EXPECT_GE(ink.right(), 393);
       }},
      {Qt::AlignLeft | Qt::AlignTop,
       [](const QRect& ink) {
         EXPECT_GE(ink.left(), 399);
         EXPECT_LE(ink.left(), 406);
         EXPECT_GE(ink.top(), 200);
         // The ink hangs below the point. The 12 px leave room for the gap between the top of the
         // line and the top of a capital in 40 px type.
         EXPECT_LE(ink.top(), 212);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    SheetImage sheet;
    sheet.sink->text({100, 50}, 10, QStringLiteral("LLL"), c.alignment, false, QColor());
    const QImage image = sheet.finish();
    // Counts pixels darker than mid grey, so the faint edges left by antialiasing do not widen the
    // box.
    const QRect ink = inkRect(image, [](QRgb p) { return qGray(p) < 128; });
    ASSERT_FALSE(ink.isEmpty());
    c.check(ink);
    // An "L" has its bar at the bottom: the widest ink row lies in the lower
    // part of the box, so the y flip did not mirror the type.
    int widestRow = -1;
    int widest = 0;
    for (int y = ink.top(); y <= ink.bottom(); ++y) {
      int count = 0;
      for (int x = ink.left(); x <= ink.right(); ++x) count += qGray(image.pixel(x, y)) < 128;
      // The strict comparison keeps the topmost of several equally wide rows, so even the upper
      // edge of the bar has to lie below the centre.
      if (count > widest) {
        widest = count;
        widestRow = y;
      }
    }
    EXPECT_GT(widestRow, ink.center().y());
  }
}

TEST(SheetOutput, PainterSinkImagesKeepTheirAspect) {
  // The rectangle (10, 10, 34, 15) mm at 10 px/mm: x 100..440, y 750..900 on
  // a 1000 px high image.
  struct Case {
    QSize picture;
    QRect expected;
  };
  const std::vector<Case> cases = {
      // Wider: fills the 340 px width, 113 px high, centred in the 150 px.
      {{300, 100}, QRect(100, 769, 340, 113)},
      // Narrower: fills the 150 px height at the left edge.
      {{100, 300}, QRect(100, 750, 50, 150)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture.width());
    SheetImage sheet(10);
    QImage picture(c.picture, QImage::Format_RGB32);
    picture.fill(Qt::red);
    sheet.sink->image(QRectF(10, 10, 34, 15), picture);
    const QImage image = sheet.finish();
    // The background is white and so has full red as well; the low green value is what separates
    // the picture from it.
    const QRect ink = inkRect(image, [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 100; });
    EXPECT_NEAR(ink.left(), c.expected.left(), 1);
    // The exact top falls between pixels: 340 / 3 = 113.3 px high leaves 36.7 px of the 150, half
    // of which is 18.3, so the picture starts near 768.3. The tolerance covers rounding either
    // way.
    EXPECT_NEAR(ink.top(), c.expected.top(), 1.5);
    EXPECT_NEAR(ink.width(), c.expected.width(), 1.5);
    EXPECT_NEAR(ink.height(), c.expected.height(), 1.5);
  }
}

TEST(SheetOutput, PainterSinkColourReachesEverythingWithoutItsOwn) {
  SheetImage sheet;
  // Set after the sink was made and before the first call; the shapes and the text with an invalid
  // colour have to pick it up, while the last text brings its own red.
  sheet.sink->colour = QColor(0, 0, 255);
  sheet.sink->line({10, 10}, {60, 10}, 1);
  sheet.sink->circle({30, 60}, 10, 1);
  sheet.sink->polygon(QPolygonF({{100, 10}, {120, 10}, {110, 30}}));
  sheet.sink->text({150, 80}, 8, QStringLiteral("HH"), 0x41, true, QColor());
  sheet.sink->text({150, 20}, 8, QStringLiteral("HH"), 0x41, true, QColor(255, 0, 0));
  const QImage image = sheet.finish();
  const auto blue = [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 60; };
  const auto red = [](QRgb p) { return qRed(p) > 200 && qBlue(p) < 60; };
  const QTransform t = sheet.transform;
  const auto pixel = [&](QPointF mm) { return image.pixel(t.map(mm).toPoint()); };
  // The middle of the line, then the leftmost point of the circle (30 - 10 = 20), then a point
  // well inside the triangle, which is blue only if the polygon is filled and not just outlined.
  EXPECT_TRUE(blue(pixel({35, 10})));
  EXPECT_TRUE(blue(pixel({20, 60})));
  EXPECT_TRUE(blue(pixel({110, 15})));
  // Each crop is 50 × 10 mm at 4 px/mm, starting 10 mm above the text's anchor and ending level
  // with it, so it holds one of the two texts and none of the shapes.
  EXPECT_FALSE(inkRect(image.copy(QRect(t.map(QPointF(150, 90)).toPoint(), QSize(200, 40))), blue).isEmpty());
  EXPECT_FALSE(inkRect(image.copy(QRect(t.map(QPointF(150, 30)).toPoint(), QSize(200, 40))), red).isEmpty());
  // A text with its own colour must show no trace of the sink's colour, which would mean it had
  // been drawn twice or only partly recoloured.
  EXPECT_TRUE(inkRect(image.copy(QRect(t.map(QPointF(150, 30)).toPoint(), QSize(200, 40))), blue).isEmpty());
}

// ---- title block and parts list ----

class TitleBlock : public ::testing::Test {
 protected:
  // The logo path lives in the application settings, which outlast a single test. It is cleared
  // before and after, since a leftover logo would add an image and shift the company name.
  void SetUp() override { QSettings().remove(QStringLiteral("titleBlock/logo")); }
  void TearDown() override { QSettings().remove(QStringLiteral("titleBlock/logo")); }
};

// The lines of the block relative to x0, in drawing order.
const std::vector<RecordedLine> kBlockLines = {
    {{0, 10}, {180, 10}, 0.5},    {{180, 10}, {180, 55}, 0.5},  {{180, 55}, {0, 55}, 0.5},
    {{0, 55}, {0, 10}, 0.5},      {{70, 10}, {70, 55}, 0.35},   {{0, 19}, {70, 19}, 0.18},
    {{0, 28}, {70, 28}, 0.18},    {{0, 37}, {70, 37}, 0.18},    {{0, 46}, {70, 46}, 0.18},
    {{70, 19}, {180, 19}, 0.25},  {{70, 37}, {180, 37}, 0.25},  {{35, 10}, {35, 37}, 0.18},
    {{150, 10}, {150, 19}, 0.18}, {{162, 10}, {162, 19}, 0.18},
};

TEST_F(TitleBlock, GridCellsAndCaption) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  // The block's left edge lies 190 mm from the right paper edge: 297 - 190 = 107 for A4 and 594 -
  // 190 = 404 for A2.
  for (const auto& [format, x0] : std::vector<std::pair<QString, double>>{{"A4", 107}, {"A2", 404}}) {
    SCOPED_TRACE(format.toStdString());
    drawing::Sheet& sheet = w->currentSheet();
    sheet.format = format;
    // Some labels differ from the keys they read. The cell labelled "Rev." takes its value from
    // "Revision", so the entry under "Rev." is a decoy that must not appear, and the second
    // "Datum" cell reads "Geprüft am".
    sheet.title = {{"Allgemeintoleranz", "ISO 2768-m"},
                   {"Werkstoff", "S235"},
                   {"Gezeichnet", "kl"},
                   {"Datum", "01.02.2026"},
                   {"Geprüft", "mb"},
                   {"Geprüft am", "03.02.2026"},
                   {"Maßstab", "1:1"},
                   {"Gewicht", "12 g"},
                   {"Firma", "Kestrune"},
                   {"Benennung", "Platte"},
                   {"Zeichnungsnummer", "Z-1"},
                   {"Revision", "B"},
                   {"Rev.", "falsch"}};
    RecordingSink sink;
    w->drawTitleBlock(sink);
    ASSERT_EQ(sink.lines.size(), kBlockLines.size());
    for (std::size_t i = 0; i < kBlockLines.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(sink.lines[i].a.x(), x0 + kBlockLines[i].a.x(), 1e-9);
      EXPECT_NEAR(sink.lines[i].a.y(), kBlockLines[i].a.y(), 1e-9);
      EXPECT_NEAR(sink.lines[i].b.x(), x0 + kBlockLines[i].b.x(), 1e-9);
      EXPECT_NEAR(sink.lines[i].b.y(), kBlockLines[i].b.y(), 1e-9);
      EXPECT_EQ(sink.lines[i].width, kBlockLines[i].width);
    }
    // Cell edges in millimetres, with left counted from x0 and bottom and top from the paper's
    // lower edge. The label hangs from the top left corner and the value stands on the bottom left
    // one.
    struct CellCase {
      const char* label;
      double left, bottom, top;
      QString value;
      double height;
      bool bold;
    };
    const std::vector<CellCase> cells = {
        {"Allgemeintoleranz", 0, 46, 55, "ISO 2768-m", 2.8, false},
        {"Werkstoff", 0, 37, 46, "S235", 2.8, false},
        {"Gezeichnet", 0, 28, 37, "kl", 2.6, false},
        {"Datum", 35, 28, 37, "01.02.2026", 2.6, false},
        {"Geprüft", 0, 19, 28, "mb", 2.6, false},
        {"Datum", 35, 19, 28, "03.02.2026", 2.6, false},
        {"Maßstab", 0, 10, 19, "1:1", 2.8, false},
        {"Gewicht", 35, 10, 19, "12 g", 2.6, false},
        {"Firma", 70, 37, 55, "Kestrune", 4.2, true},
        {"Benennung", 70, 19, 37, "Platte", 5.5, true},
        {"Zeichnungsnummer", 70, 10, 19, "Z-1", 3.5, false},
        {"Rev.", 150, 10, 19, "B", 3.0, false},
        {"Blatt", 162, 10, 19, "1/1", 3.0, false},
    };
    // Each of the 13 cells draws its label and then its value, followed by one caption: 27 texts.
    // The indexing below relies on that order.
    ASSERT_EQ(sink.texts.size(), 2 * cells.size() + 1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const CellCase& c = cells[i];
      SCOPED_TRACE(c.label);
      const RecordedText& label = sink.texts[2 * i];
      EXPECT_EQ(label.text, QString::fromUtf8(c.label));
      EXPECT_NEAR(label.at.x(), x0 + c.left + 1.2, 1e-9);
      EXPECT_NEAR(label.at.y(), c.top - 0.9, 1e-9);
      EXPECT_EQ(label.height, 1.6);
      EXPECT_EQ(label.alignment, 0x21);
      EXPECT_FALSE(label.bold);
      EXPECT_EQ(label.colour, QColor(100, 100, 100));
      const RecordedText& value = sink.texts[2 * i + 1];
      EXPECT_EQ(value.text, c.value);
      EXPECT_NEAR(value.at.x(), x0 + c.left + 1.5, 1e-9);
      EXPECT_NEAR(value.at.y(), c.bottom + 1.5, 1e-9);
      EXPECT_EQ(value.height, c.height);
      EXPECT_EQ(value.alignment, 0x41);
      EXPECT_EQ(value.bold, c.bold);
      // An invalid colour leaves the choice to the sink, so values follow the sink's colour while
      // labels and caption stay grey.
      EXPECT_FALSE(value.colour.isValid());
    }
    const RecordedText& caption = sink.texts.back();
    EXPECT_EQ(caption.text, format + QStringLiteral(" · Tarvik"));
    // Right-aligned, 1.5 mm inside the block's right edge at x0 + 180.
    EXPECT_NEAR(caption.at.x(), x0 + 178.5, 1e-9);
    EXPECT_EQ(caption.at.y(), 56);
    EXPECT_EQ(caption.height, 1.6);
    EXPECT_EQ(caption.alignment, 0x42);
    EXPECT_EQ(caption.colour, QColor(130, 130, 130));
    EXPECT_TRUE(sink.images.empty());

    // With the parts list shown its header row takes the place above the
    // block: the caption stands 1 mm above the list's top line instead.
    const std::size_t rows = doc.document().bomRows().size();
    // Without any rows the raised caption would not be tested against a list that is really there.
    ASSERT_GT(rows, 0u);
    sheet.bom = true;
    RecordingSink withList;
    w->drawTitleBlock(withList);
    // The same sheet is used again for the next format, whose first check expects the caption at
    // 56 with no list.
    sheet.bom = false;
    EXPECT_EQ(withList.texts.back().text, format + QStringLiteral(" · Tarvik"));
    // The list is one header plus its rows, 6.5 mm each, standing on the block's top at 55. With
    // one row the top line is at 68 and the caption at 69.
    EXPECT_NEAR(withList.texts.back().at.y(), 55 + 6.5 * double(rows + 1) + 1, 1e-9);
  }
}

// A value longer than its cell shrinks to a legible minimum and is only
// then cut; what is drawn always fits the cell, measured in the font drawn.
TEST_F(TitleBlock, LongValuesShrinkThenAreCutToTheirCell) {
  // Measures at 100 px and scales down linearly, so the result is in millimetres for a height in
  // millimetres and does not suffer from the rounding of small pixel sizes.
  const auto width = [](const QString& text, double height, bool bold) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return QFontMetricsF(font).horizontalAdvance(text) * height / 100;
  };
  // The "Benennung" cell: 110 mm wide, 1,5 mm padding each side, 5,5 mm bold.
  const double room = 110 - 3;
  const QString fits = QStringLiteral("Lagerbock");
  const QString longer = QStringLiteral("Lagerbock für die Antriebswelle der Förderanlage");
  const QString longest = longer.repeated(4);
  const drawing::CellText a = drawing::fitCellText(fits, room, 5.5, true);
  EXPECT_EQ(a.text, fits);
  EXPECT_EQ(a.height, 5.5);
  const drawing::CellText b = drawing::fitCellText(longer, room, 5.5, true);
  EXPECT_EQ(b.text, longer);
  EXPECT_LT(b.height, 5.5);
  EXPECT_GE(b.height, 1.8);
  EXPECT_LE(width(b.text, b.height, true), room);
  const drawing::CellText c = drawing::fitCellText(longest, room, 5.5, true);
  // Shrinking stops at 1.8 mm; only at that height is text removed, and an ellipsis marks the cut.
  EXPECT_EQ(c.height, 1.8);
  EXPECT_TRUE(c.text.endsWith(QChar(0x2026)));
  // Dropping the ellipsis must leave an unchanged beginning of the value. Trimming allows for a
  // cut right after a space.
  EXPECT_TRUE(longest.startsWith(c.text.chopped(1).trimmed()));
  EXPECT_LE(width(c.text, c.height, true), room);
  // Guards against cutting far too much: with one more letter the text must be wider than 107 ×
  // 0.96 - 3 = 99.72 mm.
  EXPECT_GT(width(c.text + QStringLiteral("x"), c.height, true), room * 0.96 - 3)
      << "cut no shorter than needed";

  BoxDocument doc;
  WindowGuard w(doc.controller);
  // The same value now goes through the whole block, to show that drawTitleBlock uses the fitted
  // text and height and not the raw title entry.
  w->currentSheet().title[QStringLiteral("Benennung")] = longest;
  RecordingSink sink;
  w->drawTitleBlock(sink);
  bool seen = false;
  for (const RecordedText& t : sink.texts)
    if (t.text == c.text) seen = t.height == c.height;
  EXPECT_TRUE(seen);

  // The block as the painter draws it, 6 px per mm, to look at.
  const double x0 = drawing::sheetSize(w->currentSheet()).first - 190;
  QImage picture(1140, 330, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Shows 5 mm of margin around the block: x0 - 5 maps to pixel 0 and y 60 to the top row, so the
  // block's left edge falls on pixel 30 and its top line at 55 mm on pixel 30 as well. 1140 × 330
  // px is 190 × 55 mm.
  const QTransform toPixels = QTransform::fromTranslate(-(x0 - 5) * 6, 60 * 6).scale(6, -6);
  painter.setWorldTransform(toPixels);
  w->drawTitleBlock(*drawing::makePainterSink(&painter, toPixels));
  painter.end();
  // Saving does not create folders, so the target directory has to exist first.
  QDir().mkpath(QStringLiteral(TVK_SCREENS_DIR));
  EXPECT_TRUE(picture.save(QStringLiteral(TVK_SCREENS_DIR "/titleblock-long.png")));
}

TEST_F(TitleBlock, SheetNumberCountsTheDocumentsSheets) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  // Draws the block anew on each call, so each check sees the sheet count and index as they are at
  // that moment.
  const auto sheetText = [&] {
    RecordingSink sink;
    w->drawTitleBlock(sink);
    return sink.valueOf(QStringLiteral("Blatt"));
  };
  EXPECT_EQ(sheetText(), QStringLiteral("1/1"));
  // The list grows before the index moves, because index 2 needs three sheets. The index counts
  // from zero and the printed number from one.
  doc.document().drawings.resize(3);
  w->sheetIndex() = 2;
  EXPECT_EQ(sheetText(), QStringLiteral("3/3"));
  w->sheetIndex() = 1;
  EXPECT_EQ(sheetText(), QStringLiteral("2/3"));
}

TEST_F(TitleBlock, LogoNarrowsTheCompanyCellAndIsReadOncePerFileTime) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  w->currentSheet().format = QStringLiteral("A3");
  w->currentSheet().title[QStringLiteral("Firma")] = QStringLiteral("Kestrune");
  // A3 is 420 mm wide, and 420 - 190 = 230.
  const double x0 = 230;
  const auto companyX = [](const std::vector<RecordedText>& texts) {
    for (const RecordedText& t : texts)
      if (t.text == QStringLiteral("Kestrune")) return t.at.x();
    // No valid position is negative, so a missing company name fails the comparison instead of
    // passing unnoticed.
    return -1.0;
  };
  TempDir dir;
  const QString path = dir.file("logo.bmp");
  // BMP: the same size for the same pixels in any colour, so only the file
  // time tells the two apart.
  const auto writeLogo = [&](QColor colour) {
    QImage logo(300, 100, QImage::Format_RGB32);
    logo.fill(colour);
    ASSERT_TRUE(logo.save(path, "BMP"));
  };
  writeLogo(Qt::red);
  QSettings().setValue(QStringLiteral("titleBlock/logo"), path);

  RecordingSink sink;
  w->drawTitleBlock(sink);
  ASSERT_EQ(sink.images.size(), 1u);
  // The picture's box starts 2 mm inside the company cell and spans 38.5 to 53.5, leaving 1.5 mm
  // to the cell's lower and upper edge at 37 and 55.
  EXPECT_EQ(sink.images[0].rect, QRectF(x0 + 72, 38.5, 34, 15));
  EXPECT_EQ(sink.images[0].image.size(), QSize(300, 100));
  EXPECT_EQ(sink.images[0].image.pixelColor(0, 0), QColor(Qt::red));
  // The text starts after the logo box: 70 + 2 + 34 + 1.5 = 107.5.
  EXPECT_NEAR(companyX(sink.texts), x0 + 107.5, 1e-9);

  QByteArray dxf;
  // The DXF sink drops the picture, yet the layout is decided before the sink is called, so the
  // company name keeps the place it has beside a logo.
  w->drawTitleBlock(*app::makeDxfSink(dxf));
  bool company = false;
  for (const DxfEntity& e : dxfEntities(dxf)) {
    EXPECT_NE(e.type, "IMAGE");
    if (e.text() == "Kestrune") {
      company = true;
      EXPECT_NEAR(e.number(10), x0 + 107.5, 1e-9);
    }
  }
  EXPECT_TRUE(company);

  // Another picture behind the same file time is not read again; a new time is.
  const QDateTime time = QFileInfo(path).lastModified();
  writeLogo(Qt::blue);
  {
    // A file time can only be set on an open file. ReadWrite keeps the contents, whereas opening
    // with WriteOnly alone would empty the picture.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
  }
  RecordingSink again;
  w->drawTitleBlock(again);
  ASSERT_EQ(again.images.size(), 1u);
  // Still red although the file now holds blue pixels, which shows that the picture came from
  // memory.
  EXPECT_EQ(again.images[0].image.pixelColor(0, 0), QColor(Qt::red));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(time.addSecs(5), QFileDevice::FileModificationTime));
  }
  RecordingSink changed;
  w->drawTitleBlock(changed);
  ASSERT_EQ(changed.images.size(), 1u);
  EXPECT_EQ(changed.images[0].image.pixelColor(0, 0), QColor(Qt::blue));

  // A missing or unreadable file: no picture, the full company cell.
  for (const QString& bad : {dir.file("fehlt.png"), dir.write("kaputt.png", "kein Bild")}) {
    QSettings().setValue(QStringLiteral("titleBlock/logo"), bad);
    RecordingSink none;
    w->drawTitleBlock(none);
    EXPECT_TRUE(none.images.empty());
    EXPECT_NEAR(companyX(none.texts), x0 + 71.5, 1e-9);
  }
}

TEST_F(TitleBlock, SvgLogoLoads) {
  TempDir dir;
  const QString path = dir.write("logo.svg",
                                 "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='20'>"
                                 "<rect width='60' height='20' fill='#c00'/></svg>");
  const QImage logo = drawing::titleBlockLogo(path);
  ASSERT_FALSE(logo.isNull());
  // The picture takes the pixel size the SVG declares for itself, with no scaling to the logo box.
  EXPECT_EQ(logo.size(), QSize(60, 20));
}

TEST(PartsList, RowsFromTheDocument) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  w->currentSheet().format = QStringLiteral("A4");
  RecordingSink sink;
  w->drawPartsList(sink);
  // One row: yTop 68, no row line.
  ASSERT_EQ(sink.lines.size(), 8u);
  EXPECT_EQ(sink.lines[0].a, QPointF(107, 68));
  EXPECT_EQ(sink.lines[0].b, QPointF(287, 68));
  for (const RecordedLine& line : sink.lines) EXPECT_NE(line.width, 0.18);
  const model::BomRow row = doc.document().bomRows().at(0);
  QStringList texts;
  for (const RecordedText& t : sink.texts) texts << t.text;
  // The first "1" is the position and the second the quantity.
  EXPECT_EQ(texts, (QStringList{"Pos.", "Menge", "Benennung", "Werkstoff", "Datei / Bemerkung", "1", "1",
                                row.name, row.material, row.file}));
}

TEST(PartsList, LayoutEliderAndGrowth) {
  const double x0 = 107;  // A4
  // The first row is one character over the limit in each text column (30, 22 and 25), the second
  // exactly on it. Only the first may be shortened.
  const std::vector<drawing::PartsListRow> two = {
      {1, QString(31, 'N'), QString(23, 'W'), QString(26, 'D'), 4},
      {2, QString(30, 'n'), QString(22, 'w'), QString(25, 'd'), 12},
  };
  RecordingSink sink;
  drawing::drawPartsList(sink, 297, two);
  // The top is at 55 + 3 × 6.5 = 74.5 for a header and two rows. No line is drawn at 55, because
  // the title block's own top edge runs there.
  const std::vector<RecordedLine> expectedLines = {
      {{x0, 74.5}, {x0 + 180, 74.5}, 0.5},     {{x0, 55}, {x0, 74.5}, 0.5},
      {{x0 + 180, 55}, {x0 + 180, 74.5}, 0.5}, {{x0, 61.5}, {x0 + 180, 61.5}, 0.5},
      {{x0 + 12, 55}, {x0 + 12, 74.5}, 0.25},  {{x0 + 26, 55}, {x0 + 26, 74.5}, 0.25},
      {{x0 + 92, 55}, {x0 + 92, 74.5}, 0.25},  {{x0 + 136, 55}, {x0 + 136, 74.5}, 0.25},
      {{x0, 68}, {x0 + 180, 68}, 0.18},
  };
  ASSERT_EQ(sink.lines.size(), expectedLines.size());
  for (std::size_t i = 0; i < expectedLines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink.lines[i].a, expectedLines[i].a);
    EXPECT_EQ(sink.lines[i].b, expectedLines[i].b);
    EXPECT_EQ(sink.lines[i].width, expectedLines[i].width);
  }
  ASSERT_EQ(sink.texts.size(), 15u);
  // Each column's left edge plus 1.5 mm of padding, for example 26 + 1.5 = 27.5.
  const double headerX[] = {1.5, 13.5, 27.5, 93.5, 137.5};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(sink.texts[i].at.x(), x0 + headerX[i], 1e-9);
    // The header is the lowest row, and its texts are centred at half of 6.5 mm: 55 + 3.25.
    EXPECT_EQ(sink.texts[i].at.y(), 58.25);
    EXPECT_EQ(sink.texts[i].height, 2.5);
    EXPECT_TRUE(sink.texts[i].bold);
    EXPECT_EQ(sink.texts[i].alignment, 0x81);
  }
  struct RowText {
    double x, height;
    int alignment;
    QString text;
  };
  // The two number columns are right-aligned 2 mm before their right edge, 12 - 2 = 10 and 26 - 2
  // = 24. The ellipsis counts towards the limit, so 30 characters means 29 letters and the sign.
  const std::vector<std::vector<RowText>> rows = {
      {{10, 3, 0x82, "1"},
       {24, 3, 0x82, "4"},
       {27.5, 3, 0x81, QString(29, 'N') + QChar(0x2026)},
       {93.5, 2.6, 0x81, QString(21, 'W') + QChar(0x2026)},
       {137.5, 2.2, 0x81, QString(24, 'D') + QChar(0x2026)}},
      {{10, 3, 0x82, "2"},
       {24, 3, 0x82, "12"},
       {27.5, 3, 0x81, QString(30, 'n')},
       {93.5, 2.6, 0x81, QString(22, 'w')},
       {137.5, 2.2, 0x81, QString(25, 'd')}},
  };
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < 5; ++c) {
      SCOPED_TRACE(std::to_string(r) + "/" + std::to_string(c));
      const RecordedText& t = sink.texts[5 + 5 * r + c];
      EXPECT_EQ(t.text, rows[r][c].text);
      EXPECT_NEAR(t.at.x(), x0 + rows[r][c].x, 1e-9);
      // Rows stack upwards from the header: the first has its centre at 55 + 6.5 + 3.25 = 64.75
      // and the second 6.5 mm higher.
      EXPECT_NEAR(t.at.y(), 55 + 6.5 * double(r + 1) + 3.25, 1e-9);
      EXPECT_EQ(t.height, rows[r][c].height);
      EXPECT_EQ(t.alignment, rows[r][c].alignment);
      EXPECT_FALSE(t.bold);
    }

  RecordingSink none;
  // An empty list draws nothing at all, not even the header row.
  drawing::drawPartsList(none, 297, {});
  EXPECT_TRUE(none.lines.empty());
  EXPECT_TRUE(none.texts.empty());

  // 60 rows reach far above an A4 paper (210 mm): drawn whole, no clipping.
  RecordingSink many;
  drawing::drawPartsList(many, 297, std::vector<drawing::PartsListRow>(60, two[1]));
  // 60 rows and the header put the top line at 55 + 396.5 = 451.5 mm.
  EXPECT_EQ(many.lines[0].a.y(), 55 + 6.5 * 61);
  EXPECT_EQ(many.texts.size(), 5u + 5 * 60);
}

TEST(SheetOutput, ElideChars) {
  EXPECT_EQ(app::elideChars(QStringLiteral("abc"), 3), QStringLiteral("abc"));
  // The limit includes the ellipsis, so a limit of 3 keeps two letters.
  EXPECT_EQ(app::elideChars(QStringLiteral("abcd"), 3), QStringLiteral("ab…"));
  EXPECT_EQ(app::elideChars(QString(), 3), QString());
  // Keys are matched case-sensitively, and a missing key gives an empty string rather than an
  // error.
  EXPECT_EQ(app::titleValue({{"a", "1"}}, QStringLiteral("A")), QString());
}

// A sheet from a file may ask for text a kilometre high; at 60 px/mm that
// would be a font of 6e7 pixels.
TEST(SheetOutput, HugeTextsDrawNothingQuickly) {
  QElapsedTimer timer;
  // Started before any drawing, so the time limit at the end covers the recording device, the real
  // image and the DXF output together.
  timer.start();
  const QTransform transform(60, 0, 0, -60, 0, 60 * 297);
  RecordingDevice device;
  {
    QPainter painter(&device);
    painter.setTransform(transform);
    auto sink = app::makePainterSink(&painter, transform);
    sink->text({100, 100}, 1e6, QStringLiteral("Riesig"), 0x84, true, QColor());
    // NaN compares false with everything, so a check that only asks whether the size is too large
    // would let it through to the font.
    sink->text({100, 100}, std::nan(""), QStringLiteral("NaN"), 0x84, false, QColor());
    drawing::Sheet sheet;
    // An ordinary title block follows the two extreme texts, so the sink also has to cope with
    // normal sizes after refusing them.
    drawing::drawTitleBlock(*sink, sheet, 1, 1, {});
  }
  // Covers each font the engine was given, including those of the title block, whose type is only
  // a few hundred pixels high at 60 px/mm.
  EXPECT_LE(device.engine.largestPixelSize, 4000);
  for (const RecordedPaintText& t : device.engine.texts) EXPECT_NE(t.text, QStringLiteral("Riesig"));
  // The recording device does not rasterise, so the huge text is also drawn on a real image, where
  // building the glyphs would take the time.
  QImage image(800, 600, QImage::Format_RGB32);
  {
    QPainter painter(&image);
    // Moves the text's anchor (100, 100) mm to pixel (0, 0), so part of the huge type would fall
    // on the image and could not be skipped as lying outside it.
    const QTransform small(60, 0, 0, -60, -6000, 6000);
    painter.setTransform(small);
    app::makePainterSink(&painter, small)
        ->text({100, 100}, 1e6, QStringLiteral("Riesig"), 0x84, true, QColor());
  }
  QByteArray dxf;
  app::makeDxfSink(dxf)->text({100, 100}, 1e6, QStringLiteral("Riesig"), 0x84, true, QColor());
  // DXF stores the height as a number and needs no font, so the size limit does not apply and the
  // value is written unchanged.
  EXPECT_EQ(dxfEntities(dxf).at(0).number(40), 1e6);
  EXPECT_LT(timer.elapsed(), tvk::test::kHangGuardMs);
}

}  // namespace
}  // namespace tvk::test
