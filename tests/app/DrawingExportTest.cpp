// The drawing export: PDF, SVG, PNG and DXF files read back from outside
// (poppler's pdfinfo and pdftotext, Qt's SVG and image readers, the DXF
// reader and a group-code parse), the file dialog's names and the failures.
#include "app/drawings/DrawingWindow.h"
#include "app/platform/FileDialogs.h"
#include "drawing/ProjectionDetail.h"
#include "drawing/ProjectionJob.h"
#include "io/DxfDrawing.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/app/SheetRecording.h"
#include "tests/support/HeldProjections.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSettings>
#include <QSvgRenderer>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

using app::DrawingWindow;
using app::platform::FileDialogRequest;
using drawing::P2;
using drawing::View;
using drawing::ViewLine;
using drawing::ViewProjection;

// Answers the save dialog with a path (empty: cancelled) under a filter.
class SaveAnswer {
 public:
  // The callback captures this, so the object must stay in place and alive while a dialog may
  // open. Each request is recorded before the answer, so that a test can check what the window
  // asked for, even on a cancel.
  SaveAnswer(const QString& path, const QString& filter) {
    app::platform::setFileDialogOverride([this, path, filter](const FileDialogRequest& request) {
      requests.push_back(request);
      // selectedFilter is an out parameter that the caller may leave null. It is filled even when
      // the path is empty.
      if (request.selectedFilter) *request.selectedFilter = filter;
      return path.isEmpty() ? QStringList() : QStringList{path};
    });
  }
  // Takes the callback out again before requests dies with the object. It clears the override
  // rather than restoring an earlier one, so two of these must not be nested.
  ~SaveAnswer() { app::platform::setFileDialogOverride({}); }
  std::vector<FileDialogRequest> requests;
};

// Puts the projection in the window's cache as the view's exact one.
void setProjection(DrawingWindow& w, const View& view, const ViewProjection& g) {
  w.viewShape(0);
  // The key is derived from the view, so the view passed in must be the same as the one put on the
  // sheet; otherwise the export looks under another key and misses this projection.
  w.geometryCache()[app::viewGeometryKey(view)] = g;
}

// Points are in the view's own coordinates, before scale and sheet position. An outline counts as
// closed when its last point repeats the first.
ViewLine straight(int lineClass, std::vector<P2> points) {
  ViewLine l;
  l.lineClass = lineClass;
  l.points = std::move(points);
  return l;
}

// Angles are in degrees, counterclockwise with y pointing up. The arc carries its centre, radius
// and angles and also a polyline of nine points, both ends included: centre (-10, -5), radius 3, 0
// to 90 degrees runs from (-7, -5) to (-10, -2) in steps of 11.25 degrees. The line class keeps
// its default.
ViewLine arc(P2 centre, double r, double start, double end) {
  ViewLine l;
  l.arc = true;
  l.center = centre;
  l.radius = r;
  l.startAngle = start;
  l.endAngle = end;
  for (int i = 0; i <= 8; ++i) {
    const double a = (start + (end - start) * i / 8) * M_PI / 180;
    l.points.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  return l;
}

class DrawingExport : public ::testing::Test {
 protected:
  // The export remembers its last folder in the settings. Clearing them before and after each test
  // keeps one test's folder out of the next one's proposal.
  void SetUp() override { QSettings().clear(); }
  void TearDown() override { QSettings().clear(); }
};

// The sheets of the document: each with one front view of the box, or none.
void makeSheets(DrawingWindow& w, const QString& format, const std::vector<bool>& withViews) {
  std::vector<drawing::Sheet>& sheets = w.controller()->document().drawings;
  // Replaces all sheets of the document, so references to earlier sheets or their views are
  // invalid after this call.
  sheets.assign(withViews.size(), drawing::Sheet{});
  for (std::size_t i = 0; i < withViews.size(); ++i) {
    sheets[i].format = format;
    // Numbers in the titles count from 1 and the sheets from 0: sheets[2] carries ZN-3 and Welle
    // 3. Sheets without a view get their titles too, which lets the tests tell which sheet a page
    // or a title came from.
    sheets[i].title[QStringLiteral("Zeichnungsnummer")] = QStringLiteral("ZN-%1").arg(i + 1);
    sheets[i].title[QStringLiteral("Benennung")] = QStringLiteral("Welle %1").arg(i + 1);
    if (withViews[i]) sheets[i].views = {view(1, drawing::ViewFront, 120, 120)};
  }
}

// Writes the same sheet as PDF, PNG and SVG for each format and checks the sizes that other
// readers find in the files, so an error shared by the window's own drawing code and its numbers
// would still show.
TEST_F(DrawingExport, SizesFromOutside) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  TempDir dir;
  struct Case {
    const char* format;
    QSizeF pdfPage;           // points
    int pngWidth, pngHeight;  // 0: no PNG written (a large image for nothing)
    const char* viewBox;
  };
  // All formats lie landscape. A4 is 297 × 210 mm: 297 / 25.4 · 72 = 841.89 points, 297 / 25.4 ·
  // 300 = 3507.9 pixels cut to 3507, and 297 · 4 = 1188 units in the SVG. The null view box of A2
  // is never read, because a width of 0 ends that pass early.
  for (const Case& c : {Case{"A4", {841.89, 595.28}, 3507, 2480, "0 0 1188 840"},
                        Case{"A3", {1190.55, 841.89}, 4960, 3507, "0 0 1680 1188"},
                        Case{"A2", {1683.78, 1190.55}, 0, 0, nullptr}}) {
    SCOPED_TRACE(c.format);
    makeSheets(*w, QString::fromLatin1(c.format), {true});
    const QString pdf = dir.file(QStringLiteral("z.pdf"));
    ASSERT_TRUE(w->writeSheetsPdf(pdf));
    // Qt's PDF writer rounds the media box to whole points.
    const QStringList size = pdfInfo(pdf, QStringLiteral("Page size")).split(QLatin1Char(' '));
    // The page size reads like "842 x 595 pts", so width and height are the parts 0 and 2 around
    // the "x". Rounding to whole points moves a value by half a point at most, as with 1190.55 and
    // 1191, hence the tolerance.
    EXPECT_NEAR(size.value(0).toDouble(), c.pdfPage.width(), 0.5);
    EXPECT_NEAR(size.value(2).toDouble(), c.pdfPage.height(), 0.5);
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Creator")), QStringLiteral("Tarvik"));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Welle 1"));
    if (!c.pngWidth) continue;

    const QString png = dir.file(QStringLiteral("z.png"));
    ASSERT_TRUE(w->writeSheetPng(png));
    const QImage image(png);
    EXPECT_EQ(image.size(), QSize(c.pngWidth, c.pngHeight));
    // A format without alpha: the paper is really painted white and not left transparent. The
    // pixel at (3, 3) lies well outside the frame.
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.pixel(3, 3), qRgb(255, 255, 255)) << "white paper";
    // The frame's lower left corner, 20 mm from the left and 10 mm from the bottom.
    const double k = 300 / 25.4;
    // At 300 dpi k is about 11.8 pixels per mm, and image rows count from the top. For A4 this
    // samples column 236 and row 2341, which is 20 pixels above the corner and so on the frame's
    // left upright line.
    EXPECT_LT(qGray(image.pixel(int(20 * k), int(c.pngHeight - 10 * k - 20))), 60) << "the frame";

    const QString svg = dir.file(QStringLiteral("z.svg"));
    ASSERT_TRUE(w->writeSheetSvg(svg));
    EXPECT_TRUE(QSvgRenderer(svg).isValid());
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The renderer above only tells that the file loads. The view box, the title and the frame's
    // place are taken from the XML itself.
    QXmlStreamReader xml(&file);
    QString viewBox, title;
    QTransform group;
    std::vector<QRectF> rects;
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement()) continue;
      if (xml.name() == QLatin1String("svg")) viewBox = xml.attributes().value("viewBox").toString();
      // Reading the text moves the reader on to the closing title tag. Its name is still "title",
      // so the checks below do not match by accident.
      if (xml.name() == QLatin1String("title")) title = xml.readElementText();
      if (xml.name() == QLatin1String("g")) {
        // The attribute has the form matrix(a,b,c,d,e,f): seven characters go at the front and the
        // bracket at the end. The six numbers are already in the order that QTransform's
        // constructor takes.
        const QStringList m = xml.attributes().value("transform").toString().mid(7).chopped(1).split(',');
        if (m.size() == 6)
          group = QTransform(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble(),
                             m[4].toDouble(), m[5].toDouble());
      }
      if (xml.name() == QLatin1String("rect")) {
        const auto a = xml.attributes();
        // Rectangles are given in their group's coordinates. Only the matrix of the group read
        // last is applied, without multiplying those of enclosing groups.
        rects.push_back(group.mapRect(QRectF(a.value("x").toDouble(), a.value("y").toDouble(),
                                             a.value("width").toDouble(), a.value("height").toDouble())));
      }
    }
    EXPECT_FALSE(xml.hasError());
    EXPECT_EQ(viewBox, QString::fromLatin1(c.viewBox));
    EXPECT_EQ(title, QStringLiteral("Welle 1"));
    // Paper, then the frame from (80, 40) at 4 units per mm.
    ASSERT_GE(rects.size(), 2u);
    const QStringList box = viewBox.split(' ');
    // The frame leaves 20 mm on the left and 10 mm on the other sides, so at 4 units per mm the
    // width loses 80 + 40 = 120 and the height 40 + 40 = 80. For A4 that is 1068 × 760.
    EXPECT_EQ(rects[1], QRectF(80, 40, box[2].toDouble() - 120, box[3].toDouble() - 80));
  }
}

TEST_F(DrawingExport, PdfHasAPagePerSheetWithViews) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  TempDir dir;
  const QString pdf = dir.file(QStringLiteral("blaetter.pdf"));
  makeSheets(*w, QStringLiteral("A4"), {true, false, true});
  // The current sheet is the one without a view. It gets no page, yet it still names the PDF, and
  // the window has to return to it after the other sheets were drawn.
  w->showSheet(1);
  ASSERT_TRUE(w->writeSheetsPdf(pdf));
  EXPECT_EQ(w->sheetIndex(), 1) << "the window shows its sheet again";
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("2"));
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), QStringLiteral("Welle 2"))
      << "the sheet current at the start";
  const QString first = pdfPageText(pdf, 1);
  const QString second = pdfPageText(pdf, 2);
  EXPECT_TRUE(first.contains(QStringLiteral("1/3")) && first.contains(QStringLiteral("ZN-1")))
      << first.toStdString();
  EXPECT_FALSE(first.contains(QStringLiteral("ZN-3")));
  // The sheet counter counts sheets and not pages: the second page of the PDF is sheet three of
  // three.
  EXPECT_TRUE(second.contains(QStringLiteral("3/3")) && second.contains(QStringLiteral("ZN-3")))
      << second.toStdString();

  // A single sheet gets its page, views or not: frame and title block.
  makeSheets(*w, QStringLiteral("A4"), {false});
  // The window still stood at index 1, and only sheet 0 is left now.
  w->showSheet(0);
  ASSERT_TRUE(w->writeSheetsPdf(pdf));
  EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
  EXPECT_TRUE(pdfPageText(pdf, 1).contains(QStringLiteral("ZN-1")));

  // Several sheets, none with a view: no page, so no file and a failure.
  makeSheets(*w, QStringLiteral("A4"), {false, false, false});
  const QString none = dir.file(QStringLiteral("leer.pdf"));
  EXPECT_FALSE(w->writeSheetsPdf(none));
  EXPECT_FALSE(QFile::exists(none));
  SaveAnswer save(none, QStringLiteral("PDF (*.pdf)"));
  // Both answers are set up before the call, since the file dialog and the warning come up inside
  // exportDrawing.
  ModalAnswer warning(QStringLiteral("OK"));
  warning.screenshot(QStringLiteral("export-warning.png"));
  w->exportDrawing();
  EXPECT_EQ(warning.seen().title, QStringLiteral("Export"));
  EXPECT_EQ(warning.seen().text, QStringLiteral("Die Datei konnte nicht geschrieben werden."));
  EXPECT_FALSE(QFile::exists(none));

  // Page 1 of a drawing as poppler renders it, to look at.
  makeSheets(*w, QStringLiteral("A3"), {true});
  ASSERT_TRUE(w->writeSheetsPdf(pdf));
  // The file name is only there to get the folder, which must exist before pdftoppm writes into
  // it.
  QDir().mkpath(QFileInfo(screenshotPath(QStringLiteral("x.png"))).absolutePath());
  // pdftoppm takes a name without its ending and adds .png itself, so the ending is cut here and
  // put back for the check.
  const QString out = screenshotPath(QStringLiteral("drawing-pdf-page1.png")).chopped(4);
  poppler(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                       QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                       QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, out});
  EXPECT_FALSE(QImage(out + QStringLiteral(".png")).isNull());
}

// The names of the LAYER table's entries, in order.
QStringList dxfLayers(const QByteArray& dxf) {
  const QList<QByteArray> lines = dxf.split('\n');
  QStringList names;
  bool inLayer = false;
  // Steps by pairs, so codes always sit on even indices. A last line without a partner, such as
  // the empty one after the final line break, is ignored.
  for (qsizetype i = 0; i + 1 < lines.size(); i += 2) {
    const int code = lines[i].trimmed().toInt();
    if (code == 0) inLayer = lines[i + 1].trimmed() == "LAYER";
    if (inLayer && code == 2) names << QString::fromLatin1(lines[i + 1].trimmed());
  }
  return names;
}

// Matches type and layer exactly and keeps the file's order, so the first element is the one
// written first.
std::vector<DxfEntity> onLayer(const std::vector<DxfEntity>& entities, const char* type, const char* layer) {
  std::vector<DxfEntity> found;
  for (const DxfEntity& e : entities)
    if (e.type == type && e.layer == layer) found.push_back(e);
  return found;
}

// With viewId 0 the anchor is a point on the sheet; with a view's id it is in that view's
// coordinates and is mapped with its scale and position.
drawing::Note makeNote(int id, int kind, int viewId, P2 anchor, P2 pos) {
  drawing::Note note;
  note.id = id;
  note.kind = kind;
  note.view = viewId;
  note.anchor = anchor;
  note.pos = pos;
  return note;
}

// Fills one sheet with an element of each kind and writes it once. The file is then read twice: by
// the DXF reader for the geometry and by the group-code parse for layers and texts. A point p of
// the front view lies at (150, 150) + 2 · p on the sheet, which gives the expected numbers below.
TEST_F(DrawingExport, DxfWritesEveryElementOnItsLayer) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  TempDir dir;
  drawing::Sheet& sheet = w->currentSheet();
  sheet.format = QStringLiteral("A3");
  sheet.scale = 2;
  sheet.bom = true;
  sheet.dims.clear();
  View front = view(1, drawing::ViewFront, 150, 150);
  View detail = view(2, drawing::ViewFront, 300, 150);
  detail.detailOf = 1;
  detail.detailC = {15, -8};
  detail.detailR = 3;
  // The detail's factor multiplies the sheet's scale: 2 · 2 = 4, which its caption shows as 4:1.
  detail.mul = 2;
  detail.letter = QStringLiteral("Z");
  // Keeps the detail from adding centre lines, so that exactly one is expected on MITTELLINIEN
  // below.
  detail.center = false;
  sheet.views = {front, detail};
  // The ids 1 to 7 are given by hand here, so the next free one must lie above them.
  sheet.next = 10;
  // A box's outline and one hidden edge, a centre line, thread and hatch
  // lines, a bore seen end-on and a quarter round.
  ViewProjection g;
  g.min = {-20, -10};
  g.max = {20, 10};
  // The shapes decide the entity: more than two points become a POLYLINE, two points a LINE, the
  // full turn a CIRCLE and the quarter an ARC.
  g.lines = {straight(drawing::LineVisible, {{-20, -10}, {20, -10}, {20, 10}, {-20, 10}, {-20, -10}}),
             straight(drawing::LineHidden, {{0, -10}, {0, 10}}),
             straight(drawing::LineCentre, {{-14, 0}, {14, 0}}),
             straight(drawing::LineThread, {{-18, -8}, {-12, -8}}),
             straight(drawing::LineHatch, {{-18, 8}, {-12, 2}}),
             arc({5, 0}, 4, 0, 360),
             arc({-10, -5}, 3, 0, 90)};
  g.callouts = {drawing::Callout{{10, 5}, {1, 1}, QStringLiteral("M8")}};
  // Only the front view gets this made-up projection. The detail's own is left to the window, and
  // its extent is asked for further down.
  setProjection(*w, front, g);
  drawing::Note note = makeNote(3, drawing::NoteText, 0, {300, 200}, {320, 220});
  note.text = QStringLiteral("Entgratet");
  drawing::Note surface = makeNote(4, drawing::NoteSurface, 1, {20, 0}, {1, 0});
  surface.text = QStringLiteral("Ra 3,2");
  drawing::Note gdt = makeNote(5, drawing::NoteGdt, 0, {200, 60}, {240, 70});
  gdt.value = QStringLiteral("0,05");
  gdt.datums = {QStringLiteral("A")};
  sheet.notes = {note, surface, gdt};

  // A length along the box's lower edge and the bore's fit diameter with its pitch circle.
  drawing::Dim length;
  length.id = 6;
  length.view = 1;
  length.kind = drawing::DimHorizontal;
  // The ends are 40 apart in the view. The dimension shows that true length, not the 80 it
  // measures on the sheet at scale 2.
  length.a = {-20, -10};
  length.b = {20, -10};
  length.offset = -12;
  drawing::Dim bore;
  bore.id = 7;
  bore.view = 1;
  bore.kind = drawing::DimDiameter;
  bore.a = {5, 0};
  // For a diameter a is the centre and b's x the radius, here those of the bore above. Its text
  // therefore begins with %%c8, where %%c is the DXF code for the diameter sign.
  bore.b = {4, 0};
  bore.tol = drawing::TolFit;
  bore.fit = QStringLiteral("f7");
  bore.pitch = true;
  sheet.dims = {length, bore};

  const QString path = dir.file(QStringLiteral("z.dxf"));
  ASSERT_TRUE(w->writeSheetDxf(path));
  const QByteArray dxf = readAll(path);

  io::DxfDrawing read;
  QString error;
  ASSERT_TRUE(io::readDxf(dxf, &read, &error)) << error.toStdString();
  // (5, 0) of the view lies at (150 + 2 · 5, 150); radius 4 at scale 2.
  // (The title block's projection symbol brings circles of its own.)
  std::vector<io::DxfCircle> circles;
  // Picks the bore by its mapped centre, then demands exactly one hit, so a circle written twice
  // or broken into segments fails.
  for (const io::DxfCircle& circle : read.circles)
    if (std::abs(circle.cx - 160) < 1e-9 && std::abs(circle.cy - 150) < 1e-9) circles.push_back(circle);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_NEAR(circles[0].r, 8, 1e-9);
  EXPECT_FALSE(circles[0].construction);
  // The quarter round as one arc.
  std::vector<io::DxfArc> arcs;
  // The centre (-10, -5) maps to (130, 140) and the radius 3 to 6. The angles stay as they are,
  // since the sheet is neither turned nor mirrored.
  for (const io::DxfArc& a : read.arcs)
    if (std::abs(a.cx - 130) < 1e-9 && std::abs(a.cy - 140) < 1e-9) arcs.push_back(a);
  ASSERT_EQ(arcs.size(), 1u);
  EXPECT_NEAR(arcs[0].r, 6, 1e-9);
  EXPECT_NEAR(arcs[0].startDeg, 0, 1e-9);
  EXPECT_NEAR(arcs[0].endDeg, 90, 1e-9);
  EXPECT_GT(read.skipped, 0) << "texts are not geometry";

  const std::vector<DxfEntity> entities = dxfEntities(dxf);
  // The version tag of DXF R12.
  EXPECT_TRUE(dxf.contains("AC1009"));
  EXPECT_EQ(dxfLayers(dxf), (QStringList{"SICHTBAR", "VERDECKT", "MITTELLINIEN", "BEMASSUNG", "RAHMEN",
                                         "TEXT", "GEWINDE", "SCHRAFFUR"}));
  // The frame first: one closed polyline of five vertices.
  ASSERT_FALSE(entities.empty());
  EXPECT_EQ(entities[0].type, QByteArray("POLYLINE"));
  EXPECT_EQ(entities[0].layer, QByteArray("RAHMEN"));
  // An A3 sheet of 420 × 297 mm less 20 mm on the left and 10 mm elsewhere. The fifth vertex
  // repeats the first.
  EXPECT_EQ(entities[0].vertices,
            (std::vector<QPointF>{{20, 10}, {410, 10}, {410, 287}, {20, 287}, {20, 10}}));
  // Title block and parts list: thick outlines, thin inner lines, texts.
  EXPECT_FALSE(onLayer(entities, "LINE", "RAHMEN").empty());
  EXPECT_FALSE(onLayer(entities, "LINE", "BEMASSUNG").empty());
  EXPECT_FALSE(onLayer(entities, "TEXT", "TEXT").empty());

  // Each class on its layer, mapped onto the sheet.
  struct LineCase {
    const char* type;
    const char* layer;
    QPointF first;
  };
  // Each point is the start of the element above it after mapping. The hatch line's (-18, 8), for
  // example, gives (150 - 36, 150 + 16) = (114, 166).
  for (const LineCase& c :
       {LineCase{"LINE", "VERDECKT", {150, 130}}, LineCase{"LINE", "MITTELLINIEN", {122, 150}},
        LineCase{"LINE", "GEWINDE", {114, 134}}, LineCase{"LINE", "SCHRAFFUR", {114, 166}},
        LineCase{"POLYLINE", "SICHTBAR", {110, 130}}}) {
    SCOPED_TRACE(c.layer);
    const std::vector<DxfEntity> found = onLayer(entities, c.type, c.layer);
    ASSERT_FALSE(found.empty());
    // A polyline has its points in vertices; a single line has its start in the group codes 10 and
    // 20.
    const QPointF first =
        found[0].vertices.empty() ? QPointF(found[0].number(10), found[0].number(20)) : found[0].vertices[0];
    EXPECT_EQ(first, c.first);
  }
  EXPECT_EQ(onLayer(entities, "LINE", "MITTELLINIEN").size(), 1u) << "the detail shows no centre lines";
  // The hidden and centre lines read back as construction geometry.
  int construction = 0;
  // The flag counts as 0 or 1, so the sum is the number of construction lines.
  for (const io::DxfLine& l : read.lines) construction += l.construction;
  EXPECT_GE(construction, 2);

  // Returns the first text with exactly this content as a pointer into entities, or null. Each
  // caller asserts that it is not null before reading from it.
  const auto textAt = [&](const char* content) -> const DxfEntity* {
    for (const DxfEntity& e : entities)
      if (e.type == "TEXT" && e.text() == content) return &e;
    return nullptr;
  };
  // The detail's caption only, 8 mm left of its centre above the detail.
  const ViewProjection& dg = w->geometry(detail);
  const DxfEntity* caption = textAt("Z (4:1)");
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->layer, QByteArray("TEXT"));
  EXPECT_NEAR(caption->number(10), 292, 1e-9);
  // Half the detail's height on the sheet plus 3 mm. The projection is unscaled, so a height of 6
  // would give 150 + 6 · 4 / 2 + 3 = 165.
  EXPECT_NEAR(caption->number(20), 150 + (dg.max.y - dg.min.y) * 4 / 2 + 3, 1e-9);
  EXPECT_NEAR(caption->number(40), 5, 1e-9);

  // The note's leader and text, the surface symbol's text at its anchor on the sheet.
  const DxfEntity* noteText = textAt("Entgratet");
  ASSERT_NE(noteText, nullptr);
  EXPECT_EQ(noteText->layer, QByteArray("TEXT"));
  // The text starts 1 mm right of and above the note's position (320, 220), where the leader ends.
  EXPECT_EQ(QPointF(noteText->number(10), noteText->number(20)), QPointF(321, 221));
  bool leader = false;
  for (const DxfEntity& e : onLayer(entities, "LINE", "BEMASSUNG"))
    leader |= QPointF(e.number(10), e.number(20)) == QPointF(300, 200) &&
              QPointF(e.number(11), e.number(21)) == QPointF(320, 220);
  EXPECT_TRUE(leader);
  // Dimensions: two lines per arrowhead, one text centred by its estimated
  // width along its angle, nothing for the pitch circle.
  for (const drawing::Dim& dim : {length, bore}) {
    SCOPED_TRACE(dim.id);
    // The window's own geometry for this dimension, already in sheet coordinates, serves as the
    // reference for what stands in the file.
    const app::DimGeometry dg = w->dimGeometry(dim);
    ASSERT_TRUE(dg.valid);
    for (const app::DimGeometry::Arrow& arrow : dg.arrows) {
      int strokes = 0;
      // A stroke counts when it starts at the tip and has the length of an arrow's edge, a full
      // arrow length back and a sixth to the side. An arrow size of 3 would give hypot(3, 0.5),
      // about 3.04.
      for (const DxfEntity& e : onLayer(entities, "LINE", "BEMASSUNG"))
        strokes += std::hypot(e.number(10) - arrow.tip.x, e.number(20) - arrow.tip.y) < 1e-5 &&
                   std::abs(std::hypot(e.number(11) - arrow.tip.x, e.number(21) - arrow.tip.y) -
                            std::hypot(sheet.style.arrow, sheet.style.arrow / 6)) < 1e-5;
      EXPECT_EQ(strokes, 2);
    }
    const QString single = dg.text.singleLine();
    const DxfEntity* text = nullptr;
    for (const DxfEntity& e : onLayer(entities, "TEXT", "BEMASSUNG"))
      if (std::abs(e.number(40) - sheet.style.textHeight) < 1e-9 &&
          std::abs(e.number(50) - dg.textAngle) < 1e-9 &&
          (dim.kind == drawing::DimDiameter ? e.text().startsWith("%%c8") : e.text() == "40"))
        text = &e;
    ASSERT_NE(text, nullptr);
    const double half = single.size() * sheet.style.textHeight * 0.6 / 2;
    const double alpha = dg.textAngle * M_PI / 180;
    EXPECT_NEAR(text->number(10), dg.textPos.x - half * std::cos(alpha), 1e-5);
    EXPECT_NEAR(text->number(20), dg.textPos.y - half * std::sin(alpha), 1e-5);
    if (dim.kind == drawing::DimDiameter) {
      // f7 lies wholly below the nominal size: both deviations with the DXF minus.
      EXPECT_EQ(text->text().count("-0,"), 2) << text->text().constData();
      ASSERT_FALSE(dg.pitchCircles.empty());
      // The window does have a pitch circle for this dimension, so its absence from the file is
      // tested by its first point, which no polyline may start with.
      const QPointF first = dg.pitchCircles.front().front();
      for (const DxfEntity& e : entities)
        EXPECT_FALSE(!e.vertices.empty() && e.vertices.front() == first) << "a pitch circle";
    }
  }

  // A thread callout: its leader from the mapped anchor and its text, no arrowhead.
  const DxfEntity* callout = textAt("M8");
  ASSERT_NE(callout, nullptr);
  EXPECT_EQ(callout->layer, QByteArray("BEMASSUNG"));
  bool calloutLeader = false;
  for (const DxfEntity& e : onLayer(entities, "LINE", "BEMASSUNG"))
    calloutLeader |= QPointF(e.number(10), e.number(20)) == QPointF(170, 160);
  EXPECT_TRUE(calloutLeader);
  // The GD&T frame through the sink: its texts, its filled arrowhead as a closed outline.
  const DxfEntity* gdtValue = textAt("0,05");
  ASSERT_NE(gdtValue, nullptr);
  EXPECT_EQ(gdtValue->layer, QByteArray("TEXT"));
  bool closedOutline = false;
  for (const DxfEntity& e : onLayer(entities, "POLYLINE", "BEMASSUNG"))
    closedOutline |= e.vertices.size() >= 4 && e.vertices.front() == e.vertices.back();
  EXPECT_TRUE(closedOutline);
  const DxfEntity* roughness = textAt("V Ra 3,2");
  ASSERT_NE(roughness, nullptr);
  // The symbol's anchor (20, 0) belongs to view 1 and maps to (190, 150). Its text stands 3 mm to
  // the right and 4 mm above, with a V in front in place of the drawn symbol.
  EXPECT_EQ(QPointF(roughness->number(10), roughness->number(20)), QPointF(193, 154));
}

// The steps build on each other: a cancel with no folder remembered, exports that set the folder,
// a proposal that uses it, and failures that must still change it.
TEST_F(DrawingExport, DialogNamesTheFileAndReports) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  makeSheets(*w, QStringLiteral("A4"), {true});
  TempDir dir;
  {
    // The proposal in the home folder while there is no last folder.
    SaveAnswer save({}, {});
    w->exportDrawing();
    ASSERT_EQ(save.requests.size(), 1u);
    EXPECT_EQ(save.requests[0].caption, QStringLiteral("Zeichnung exportieren"));
    EXPECT_EQ(save.requests[0].dir,
              QDir(QDir::homePath()).filePath(doc.controller.title() + "_Zeichnung.pdf"));
    EXPECT_EQ(save.requests[0].filter,
              QStringLiteral("PDF (*.pdf);;SVG (*.svg);;DXF (*.dxf);;PNG 300 dpi (*.png)"));
    EXPECT_FALSE(QSettings().contains(QStringLiteral("lastDir"))) << "a cancel changes nothing";
  }
  struct Case {
    const char* typed;
    const char* filter;
    const char* written;
    QByteArray magic;
  };
  // A known ending that was typed wins over the filter and keeps its spelling, as plan.PDF does
  // under the PNG filter. An unknown one stays and gets the filter's added: plan.txt.pdf. Each
  // case writes a name of its own, so no earlier file can pass for a later one.
  for (const Case& c : {Case{"plan", "SVG (*.svg)", "plan.svg", "<?xml"},
                        Case{"plan.PDF", "PNG 300 dpi (*.png)", "plan.PDF", "%PDF"},
                        Case{"plan.txt", "PDF (*.pdf)", "plan.txt.pdf", "%PDF"},
                        Case{"plan", "DXF (*.dxf)", "plan.dxf", "0\nSECTION\n"},
                        Case{"plan", "PNG 300 dpi (*.png)", "plan.png", "\x89PNG"}}) {
    SCOPED_TRACE(c.typed);
    SaveAnswer save(dir.file(QString::fromLatin1(c.typed)), QString::fromLatin1(c.filter));
    w->exportDrawing();
    // Compares the first bytes, so the content must match the format and not just the ending.
    EXPECT_TRUE(readAll(dir.file(QString::fromLatin1(c.written))).startsWith(c.magic))
        << readAll(dir.file(QString::fromLatin1(c.written))).left(20).toStdString();
    EXPECT_EQ(w->hintLabel()->text(), QStringLiteral("Exportiert: ") + QString::fromLatin1(c.written));
    EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), dir.path());
  }
  {
    // The next proposal lies in the last folder.
    SaveAnswer save({}, {});
    w->exportDrawing();
    EXPECT_EQ(save.requests.at(0).dir, QDir(dir.path()).filePath(doc.controller.title() + "_Zeichnung.pdf"));
  }

  // A failed write warns, keeps the old file and still remembers the folder.
  TempDir other;
  const QString old = other.write(QStringLiteral("alt.svg"), "alter Inhalt");
  // A marker text: if it still stands at the end, the failed export reported no success.
  w->hintLabel()->setText(QStringLiteral("vorher"));
  {
    // The typed .svg decides the format despite the PDF filter, so the export really aims at the
    // old file.
    SaveAnswer save(old, QStringLiteral("PDF (*.pdf)"));
    ModalAnswer warning(QStringLiteral("OK"));
    withFullDisk([&] {
      // The export runs wholly inside the simulated full disk. The returned true only satisfies
      // the helper's signature.
      w->exportDrawing();
      return true;
    });
    EXPECT_EQ(warning.seen().title, QStringLiteral("Export"));
    EXPECT_EQ(warning.seen().text, QStringLiteral("Die Datei konnte nicht geschrieben werden."));
  }
  EXPECT_EQ(readAll(old), QByteArray("alter Inhalt"));
  EXPECT_EQ(QSettings().value(QStringLiteral("lastDir")).toString(), other.path());
  EXPECT_EQ(w->hintLabel()->text(), QStringLiteral("vorher"));
  {
    // The folder "fehlt" does not exist, so this write fails without the full disk.
    SaveAnswer save(other.file(QStringLiteral("fehlt/plan.dxf")), QStringLiteral("PDF (*.pdf)"));
    ModalAnswer warning(QStringLiteral("OK"));
    w->exportDrawing();
    EXPECT_EQ(warning.seen().text, QStringLiteral("Die Datei konnte nicht geschrieben werden."));
  }
}

// Acts on the wait's progress dialog once it shows.
void onProgressDialog(std::function<void(QProgressDialog*)> action) {
  QTimer::singleShot(700, [action] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QProgressDialog*>(top); dialog && dialog->isVisible())
        return action(dialog);
    // Without a dialog nobody would release the held projections and the export could wait on.
    // Letting them go ends the test with the failure below instead of a hang.
    holdFinals = false;
    ADD_FAILURE() << "no progress dialog";
  });
}

TEST_F(DrawingExport, WaitsForTheExactViews) {
  BoxDocument doc;
  WindowGuard w(doc.controller);
  // With no views on the sheet, showing the window requests no projection before the hold is in
  // place.
  w->currentSheet().views.clear();
  w->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.window.data()));
  TempDir dir;
  const QString path = dir.write(QStringLiteral("z.pdf"), "alt");
  {
    // The hold comes before the sheet has its view; otherwise the exact projection could be ready
    // before the export starts, and no wait would show.
    HeldFinals held;
    makeSheets(*w, QStringLiteral("A4"), {true});
    SaveAnswer save(path, QStringLiteral("PDF (*.pdf)"));
    onProgressDialog([](QProgressDialog* dialog) { dialog->cancel(); });
    w->exportDrawing();
    EXPECT_EQ(w->hintLabel()->text(), QStringLiteral("Export abgebrochen"));
    // The old file must survive a cancelled export unchanged.
    EXPECT_EQ(readAll(path), QByteArray("alt"));
  }
  {
    HeldFinals held;
    makeSheets(*w, QStringLiteral("A4"), {true});
    // Another type gives the view another key, so a front projection that finished after the first
    // block cannot answer for it and the export has to wait again.
    w->currentSheet().views[0].type = drawing::ViewTop;
    SaveAnswer save(path, QStringLiteral("PDF (*.pdf)"));
    onProgressDialog([](QProgressDialog*) { holdFinals = false; });
    w->exportDrawing();
    EXPECT_EQ(w->hintLabel()->text(), QStringLiteral("Exportiert: z.pdf"));
    // The export may only go on once the exact projection is in the cache, under the key of the
    // view it wrote.
    EXPECT_TRUE(w->geometryCache().count(app::viewGeometryKey(w->currentSheet().views[0])));
    EXPECT_EQ(pdfInfo(path, QStringLiteral("Pages")), QStringLiteral("1"));
  }
}

}  // namespace
}  // namespace tvk::test
