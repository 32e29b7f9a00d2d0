// A drawing never shows less than it means without saying so: dimensions the
// model left behind, views over the frame or the title block and a logo left
// out are named on screen, in the export's hint and in the inspection plan;
// captions, tolerance frames and title-block texts keep off each other.
#include "app/automation/ExampleModels.h"
#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/platform/FileDialogs.h"
#include "app/theme/FixedColours.h"
#include "drawing/Annotations.h"
#include "drawing/InspectionPlan.h"
#include "drawing/TitleBlock.h"
#include "io/ShapeBlob.h"
#include "model/Feature.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/support/DrawingShapes.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>
#include <BRepPrimAPI_MakeBox.hxx>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

namespace tvk::test {
namespace {

using app::DrawingWindow;
using drawing::Dim;
using drawing::View;

class SheetFaithfulness : public ::testing::Test {
 protected:
  void SetUp() override { QSettings().clear(); }
  void TearDown() override {
    QSettings().clear();
    app::platform::setFileDialogOverride({});
  }
};

// The box's height becomes the value: what activating a variant does.
void setHeight(BoxDocument& doc, double height) {
  doc.document().features.front()->params[QStringLiteral("height")] = QStringLiteral("%1 mm").arg(height);
  doc.controller.commit(QStringLiteral("Dicke"));
}

void awaitViews(DrawingWindow& w) {
  const std::vector<View> views = w.currentSheet().views;
  for (const View& v : views) w.geometry(v);
}

// The front view's vertical dimension of that many millimetres.
const Dim* verticalOf(DrawingWindow& w, double measured) {
  for (const Dim& d : w.currentSheet().dims)
    if (d.kind == drawing::DimVertical && std::abs(d.measured() - measured) < 1e-6) return &d;
  return nullptr;
}

// The window shown at that size with the whole sheet, kept in build/screens/.
void takeScreenshot(DrawingWindow& w, QSize size, const QString& name) {
  w.resize(size);
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.canvas()->fitSheet();
  QTest::qWait(50);
  EXPECT_TRUE(w.grab().toImage().save(screenshotPath(name)));
}

QImage paintedSheet(DrawingWindow& w) {
  const auto [W, H] = drawing::sheetSize(w.currentSheet());
  const double k = 4;
  QImage image(int(W * k), int(H * k), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  w.paintSheet(&painter, QTransform(k, 0, 0, -k, 0, H * k), false);
  painter.end();
  return image;
}

int pixelsOf(const QImage& image, const QColor& colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == colour) ++n;
  return n;
}

TEST_F(SheetFaithfulness, DimensionsTheModelLeftAreMarkedListedAndKeptOutOfThePlan) {
  // An automatically dimensioned plate 20 mm thick becomes 30 mm thick.
  BoxDocument doc(100, 60, 20);
  WindowGuard w(doc.controller);
  w->currentSheet().inspection = true;
  w->autoDimension();
  awaitViews(*w);
  ASSERT_NE(verticalOf(*w, 20), nullptr);
  EXPECT_FALSE(w->dimOutdated(*verticalOf(*w, 20)));
  EXPECT_TRUE(w->exportWarnings(true).isEmpty()) << w->exportWarnings(true).join('\n').toStdString();
  EXPECT_EQ(pixelsOf(paintedSheet(*w), app::Paper::outdated), 0);

  setHeight(doc, 30);
  awaitViews(*w);
  const Dim old = *verticalOf(*w, 20);
  EXPECT_TRUE(w->dimOutdated(old));
  // The lengths the change left alone still measure the model.
  int kept = 0;
  for (const Dim& d : w->currentSheet().dims)
    if (d.kind == drawing::DimHorizontal && std::abs(d.measured() - 100) < 1e-6) {
      EXPECT_FALSE(w->dimOutdated(d));
      ++kept;
    }
  EXPECT_GT(kept, 0);

  // Drawn in the warning colour on every output.
  EXPECT_GT(pixelsOf(paintedSheet(*w), app::Paper::outdated), 20);
  const QStringList warnings = w->exportWarnings(true);
  ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
  EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Ein Maß passt nicht mehr zum Modell")) ||
              warnings[0].contains(QStringLiteral("passen nicht mehr zum Modell")))
      << warnings[0].toStdString();
  EXPECT_TRUE(warnings[0].contains(QStringLiteral("„20“"))) << warnings[0].toStdString();

  // The plan names the row as outdated, read back by poppler.
  int outdated = 0;
  const std::vector<drawing::InspectionRow> rows = w->inspectionRows(&outdated);
  EXPECT_GE(outdated, 1);
  TempDir dir;
  const QString plan = dir.file(QStringLiteral("plan.pdf"));
  ASSERT_TRUE(w->writeInspectionPlan(plan));
  EXPECT_TRUE(pdfPageText(plan, 1, false).contains(QStringLiteral("veraltet")))
      << pdfPageText(plan, 1, false).toStdString();

  // A window opened on the changed drawing says so once its views are exact.
  WindowGuard again(doc.controller);
  awaitViews(*again);
  QTest::qWait(20);
  QApplication::processEvents();
  EXPECT_TRUE(again->hintLabel()->text().contains(QStringLiteral("„20“")))
      << again->hintLabel()->text().toStdString();

  takeScreenshot(*again, {1400, 900}, QStringLiteral("drawing-outdated-dimension.png"));
}

TEST_F(SheetFaithfulness, ExportSaysWhatTheDrawingDoesNotShow) {
  TempDir dir;
  struct Case {
    const char* name;
    double length, width, height;
    const char* format;
    std::function<void(DrawingWindow&)> change;
    QString warning;  // empty: the drawing shows everything as meant
  };
  const Case cases[] = {
      // Laid out at 1:1000, the isometric view once stood at 1:1000 too and
      // ran across the title block.
      {"100 m cube", 1e5, 1e5, 1e5, "A3", {}, {}},
      // A4 leaves the views little room beside the title block.
      {"600 mm bar on A4", 600, 80, 40, "A4", {}, {}},
      {"view moved onto the title block", 100, 60, 20, "A3",
       [](DrawingWindow& w) {
         View& front = w.currentSheet().views.front();
         front.x = 350;
         front.y = 30;
       },
       QStringLiteral("Ansicht „Vorderansicht“ passt nicht in den Zeichnungsbereich")},
      {"logo of 8190 × 8190 pixels", 100, 60, 20, "A3",
       [&dir](DrawingWindow&) {
         QImage logo(8190, 8190, QImage::Format_Mono);
         logo.fill(1);
         const QString path = dir.file(QStringLiteral("riesig.png"));
         ASSERT_TRUE(logo.save(path));
         QSettings().setValue(QStringLiteral("titleBlock/logo"), path);
       },
       QStringLiteral("Firmenlogo „riesig.png“ ist mit 8190 × 8190 Pixeln zu groß")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QSettings().clear();
    BoxDocument doc(c.length, c.width, c.height);
    WindowGuard w(doc.controller);
    w->currentSheet().format = QString::fromLatin1(c.format);
    w->insertStandardViews();
    w->autoDimension();
    if (c.change) c.change(*w);
    awaitViews(*w);
    const QStringList warnings = w->exportWarnings(true);
    if (c.warning.isEmpty()) {
      EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
      EXPECT_TRUE(w->dimensionsFitTheFrame());
    } else {
      ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
      EXPECT_TRUE(warnings[0].startsWith(c.warning)) << warnings[0].toStdString();
    }
    // The window's export says the same after what it wrote.
    const QString pdf = dir.file(QStringLiteral("%1.pdf").arg(c.name));
    app::platform::setFileDialogOverride(
        [pdf](const app::platform::FileDialogRequest&) { return QStringList{pdf}; });
    w->exportDrawing();
    app::platform::setFileDialogOverride({});
    const QString hint = w->hintLabel()->text();
    EXPECT_TRUE(hint.startsWith(QStringLiteral("Exportiert: "))) << hint.toStdString();
    EXPECT_EQ(hint.contains(QStringLiteral(" – Achtung: ") + c.warning), !c.warning.isEmpty())
        << hint.toStdString();
  }
}

// The box of the pixels in that exact colour; null when there are none.
QRect inkOf(const QImage& image, const std::function<bool(QColor)>& ink) {
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (ink(image.pixelColor(x, y))) box |= QRect(x, y, 1, 1);
  return box;
}

bool dark(QColor c) {
  return c.lightness() < 160;
}

TEST_F(SheetFaithfulness, ToleranceStaysInsideTheInspectionFrame) {
  // "80 +0,025 / 0" with its inspection frame, 3.5 mm letters at 12 px/mm:
  // the frame rounds the whole block, the raised deviation included.
  drawing::DimText text;
  text.main = QStringLiteral("80");
  text.upper = QStringLiteral("+0,025");
  text.lower = QStringLiteral("0");
  text.stacked = true;
  const auto painted = [&text](bool inspection) {
    drawing::DimText t = text;
    t.inspection = inspection;
    QImage image(600, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    app::drawDimText(painter, QTransform(12, 0, 0, -12, 0, 300), {25, 12}, 0, t, 3.5, Qt::black, false);
    painter.end();
    return inkOf(image, dark);
  };
  const QRect bare = painted(false);
  const QRect framed = painted(true);
  ASSERT_FALSE(bare.isNull());
  EXPECT_LT(framed.top(), bare.top() - 1) << framed.top() << " " << bare.top();
  EXPECT_GT(framed.bottom(), bare.bottom() + 1) << framed.bottom() << " " << bare.bottom();
  // The layouts keep other things off the same block.
  const QPolygonF corners = app::dimTextCorners(
      {25, 12}, 0,
      [&] {
        drawing::DimText t = text;
        t.inspection = true;
        return t;
      }(),
      3.5, false);
  const double topMm = (300 - framed.top()) / 12.0;
  EXPECT_GE(corners.boundingRect().bottom(), topMm - 0.3);
}

TEST_F(SheetFaithfulness, SectionCaptionStandsBelowTheDimensions) {
  BoxDocument doc(80, 40, 30);
  WindowGuard w(doc.controller);
  drawing::Sheet& sheet = w->currentSheet();
  sheet.inspection = true;
  w->autoDimension();
  // The isometric view's caption is painted in the same ink.
  std::erase_if(sheet.views, [](const View& v) { return v.type == drawing::ViewIso; });
  View& front = sheet.views.front();
  ASSERT_EQ(front.type, drawing::ViewFront);
  front.section = true;
  const int frontId = front.id;
  awaitViews(*w);

  // The caption is what differs from the same sheet with a blank one.
  sheet.views.front().label = QStringLiteral(" ");
  const QImage blank = paintedSheet(*w);
  sheet.views.front().label.clear();
  const QImage image = paintedSheet(*w);
  const double H = drawing::sheetSize(w->currentSheet()).second;
  QRect caption;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != blank.pixel(x, y)) caption |= QRect(x, y, 1, 1);
  ASSERT_FALSE(caption.isNull());
  // Sheet millimetres of the caption's pixels (4 px/mm, y up).
  const QRectF captionMm(QPointF(caption.left() / 4.0, H - (caption.bottom() + 1) / 4.0),
                         QPointF((caption.right() + 1) / 4.0, H - caption.top() / 4.0));
  int below = 0;
  const std::vector<Dim> dims = w->currentSheet().dims;
  for (const Dim& d : dims) {
    if (d.view != frontId) continue;
    const QRectF box = w->dimBounds(d);
    EXPECT_FALSE(box.intersects(captionMm))
        << d.measured() << " " << box.top() << ".." << box.bottom() << " caption " << captionMm.top() << ".."
        << captionMm.bottom() << " x " << captionMm.left() << ".." << captionMm.right();
    if (box.left() < captionMm.right() && box.right() > captionMm.left() && box.bottom() < captionMm.bottom())
      ++below;
  }
  EXPECT_EQ(below, 0);

  takeScreenshot(*w, {1400, 900}, QStringLiteral("drawing-section-caption.png"));
}

TEST_F(SheetFaithfulness, LongTitleStaysInItsCellOnScreen) {
  // At the zoom that shows a whole A3 sheet in a window the letters are a
  // few pixels high, where the screen rounds sizes and advances.
  BoxDocument doc;
  WindowGuard w(doc.controller);
  drawing::Sheet& sheet = w->currentSheet();
  sheet.title[QStringLiteral("Benennung")] =
      QStringLiteral("Lagerdeckel für den Hauptantrieb der Verpackungsmaschine mit Zwischenflansch");
  const auto [W, H] = drawing::sheetSize(sheet);
  for (const double k : {1.7, 2.1, 2.6, 3.3}) {
    QImage image(int(W * k), int(H * k), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    std::unique_ptr<app::SheetSink> sink = app::makePainterSink(&painter, QTransform(k, 0, 0, -k, 0, H * k));
    w->drawTitleBlock(*sink);
    painter.end();
    // The cell "Benennung" spans x0 + 70 … x0 + 180 and y 19 … 37; right of
    // its border nothing of the title may show.
    const double x1 = W - 10;
    const QRect right(int(std::ceil((x1 + 0.4) * k)), int((H - 36) * k), int(5 * k), int(16 * k));
    EXPECT_TRUE(inkOf(image.copy(right), dark).isNull()) << "zoom " << k;
  }
  takeScreenshot(*w, {1280, 800}, QStringLiteral("drawing-long-title.png"));
}

// The example bracket (Lagerbock) as the main window builds it.
struct BracketDocument {
  BracketDocument() {
    app::fillExample(controller.document(), QStringLiteral("bracket"), [this] {
      controller.apply({app::Edit::Whole, {}, {}});
    });
    controller.apply({app::Edit::Whole, QStringLiteral("Beispiel"), {}});
  }
  app::DocumentController controller;
};

const View* firstPlain(DrawingWindow& w, int type) {
  for (const View& v : w.currentSheet().views)
    if (v.type == type && !v.isDetail()) return &v;
  return nullptr;
}

// Where each frame and datum stands from what it points at, by note id.
std::map<int, drawing::P2> noteOffsets(DrawingWindow& w) {
  std::map<int, drawing::P2> offsets;
  for (const drawing::Note& n : w.currentSheet().notes)
    if (n.kind == drawing::NoteGdt || n.kind == drawing::NoteDatum) {
      const drawing::P2 a = w.noteAnchor(n);
      offsets[n.id] = {n.pos.x - a.x, n.pos.y - a.y};
    }
  return offsets;
}

// The paper and the scale as the user chooses them in the window's combos.
void choosePaper(DrawingWindow& w, const char* format) {
  w.formatCombo()->setCurrentIndex(w.formatCombo()->findData(QString::fromLatin1(format)));
}

void chooseSheetScale(DrawingWindow& w, double scale) {
  const int i = w.scaleCombo()->findData(scale);
  w.scaleCombo()->setCurrentIndex(i);
  Q_EMIT w.scaleCombo()->activated(i);
}

// The sheet after a change as a drawing must be: the four standard views
// inside the frame (20 mm filing margin, 10 mm elsewhere, ISO 5457), off the
// 180 × 45 mm title block in the lower right corner (ISO 7200) and off each
// other; their dimensions inside, off the title block and off the other
// views; frames and datums beside what they point at as before; any other
// view outside named in the hint line.
void expectLaidOutInside(DrawingWindow& w, const std::map<int, drawing::P2>& offsetsBefore) {
  awaitViews(w);
  QApplication::processEvents();
  awaitViews(w);
  QApplication::processEvents();
  const drawing::Sheet& sheet = w.currentSheet();
  const auto [W, H] = drawing::sheetSize(sheet);
  const QRectF frame(QPointF(20, 10), QPointF(W - 10, H - 10));
  const QRectF titleBlock(QPointF(W - 190, 10), QPointF(W - 10, 55));
  const auto boxOf = [&w, &sheet](const View& v) {
    const drawing::ViewProjection& g = w.geometry(v);
    const double f = sheet.scale * v.mul;
    if (v.isDetail())
      return QRectF(v.x - v.detailR * f, v.y - v.detailR * f, 2 * v.detailR * f, 2 * v.detailR * f);
    return QRectF(v.x - (g.max.x - g.min.x) * f / 2, v.y - (g.max.y - g.min.y) * f / 2,
                  (g.max.x - g.min.x) * f, (g.max.y - g.min.y) * f);
  };
  std::map<int, QRectF> standard;
  for (const int type : {drawing::ViewFront, drawing::ViewTop, drawing::ViewLeft, drawing::ViewIso}) {
    const View* v = firstPlain(w, type);
    ASSERT_NE(v, nullptr) << type;
    const QRectF box = boxOf(*v).adjusted(0.5, 0.5, -0.5, -0.5);
    EXPECT_TRUE(frame.contains(box)) << "view " << type << " at " << v->x << ", " << v->y;
    EXPECT_FALSE(box.intersects(titleBlock)) << "view " << type << " over the title block";
    for (const auto& [id, other] : standard)
      EXPECT_FALSE(box.intersects(other)) << "views " << id << ", " << type;
    standard[v->id] = box;
  }
  for (const View& v : sheet.views) {
    if (standard.count(v.id)) continue;
    const QRectF box = boxOf(v).adjusted(0.5, 0.5, -0.5, -0.5);
    if (!frame.contains(box) || box.intersects(titleBlock)) {
      EXPECT_TRUE(w.hintLabel()->text().contains(QStringLiteral("Zeichnungsbereich")))
          << "view " << v.id << " outside, hint: " << w.hintLabel()->text().toStdString();
    }
  }
  for (const Dim& d : sheet.dims) {
    if (!standard.count(d.view)) continue;
    const QRectF bounds = w.dimBounds(d);
    if (bounds.isNull()) continue;
    SCOPED_TRACE(w.dimGeometry(d).text.singleLine().toStdString());
    EXPECT_TRUE(frame.contains(bounds));
    EXPECT_FALSE(bounds.intersects(titleBlock));
    for (const auto& [id, box] : standard) {
      if (id != d.view) {
        EXPECT_FALSE(bounds.intersects(box)) << "dimension over view " << id;
      }
    }
  }
  const std::map<int, drawing::P2> offsets = noteOffsets(w);
  // Beside what they point at as before; a step away from the anchor only
  // where a dimension's text stood in the way.
  for (const auto& [id, before] : offsetsBefore) {
    ASSERT_TRUE(offsets.count(id));
    EXPECT_NEAR(offsets.at(id).x, before.x, 1e-6) << "note " << id;
    EXPECT_LE(std::abs(offsets.at(id).y), std::abs(before.y) + 40) << "note " << id;
    EXPECT_GE(offsets.at(id).y * before.y, 0) << "note " << id << " on the same side";
  }
  // Frames, datum boxes and balloons: inside the frame, off the title block,
  // off the standard views other than their own and off each other.
  const double h = sheet.style.textHeight;
  std::vector<std::pair<int, QRectF>> symbols;
  for (const drawing::Note& n : sheet.notes) {
    QRectF box;
    if (n.kind == drawing::NoteGdt)
      box = w.gdtFrameRect(n);
    else if (n.kind == drawing::NoteDatum)
      box = QRectF(n.pos.x - h, n.pos.y - h, 2 * h, 2 * h);
    else if (n.kind == drawing::NoteBalloon)
      box = QRectF(n.pos.x - 1.35 * h, n.pos.y - 1.35 * h, 2.7 * h, 2.7 * h);
    else
      continue;
    EXPECT_TRUE(frame.contains(box)) << "symbol " << n.id << " over the frame";
    EXPECT_FALSE(box.intersects(titleBlock)) << "symbol " << n.id << " over the title block";
    for (const auto& [id, other] : symbols)
      EXPECT_FALSE(box.intersects(other)) << "symbols " << id << ", " << n.id;
    for (const Dim& d : sheet.dims) {
      const app::DimGeometry g = w.dimGeometry(d);
      if (!g.valid) continue;
      EXPECT_FALSE(box.intersects(
          app::dimTextCorners(g.textPos, g.textAngle, g.text, h, g.textCentred).boundingRect()))
          << "symbol " << n.id << " on the text " << g.text.singleLine().toStdString();
    }
    symbols.emplace_back(n.id, box);
  }
  for (const auto& [number, c] : w.inspectionMarks()) {
    EXPECT_TRUE(frame.contains(QRectF(c.x - 3, c.y - 2.2, 6, 4.4))) << "inspection number " << number;
    EXPECT_FALSE(QRectF(c.x - 3, c.y - 2.2, 6, 4.4).intersects(titleBlock)) << "inspection number " << number;
  }
}

// Every dimension reaching over the frame (20 mm filing margin, 10 mm
// elsewhere) or onto the 180 × 45 mm title block is named in the hint line.
void expectNamedOverTheEdge(DrawingWindow& w) {
  const auto [W, H] = drawing::sheetSize(w.currentSheet());
  const QRectF frame(QPointF(20, 10), QPointF(W - 10, H - 10));
  const QRectF titleBlock(QPointF(W - 190, 10), QPointF(W - 10, 55));
  const QString hint = w.hintLabel()->text();
  const std::vector<Dim> dims = w.currentSheet().dims;
  for (const Dim& d : dims) {
    const QRectF bounds = w.dimBounds(d);
    if (bounds.isNull() || (frame.contains(bounds) && !bounds.intersects(titleBlock))) continue;
    const QString name = QStringLiteral("„%1“").arg(w.dimGeometry(d).text.singleLine());
    EXPECT_TRUE(hint.contains(name)) << name.toStdString() << " over the edge, hint: " << hint.toStdString();
  }
}

// After a change of paper, scale or model the sheet of the example bracket,
// dimensioned and completed with tolerances and inspection numbers, is laid
// out again inside the drawing area; its inspection numbers keep clear of
// the other texts, the frames and the leaders.
TEST_F(SheetFaithfulness, PaperScaleAndModelChangesLayTheSheetOutAgain) {
  BracketDocument doc;
  WindowGuard w(doc.controller);
  w->setQuietWaits(true);
  awaitViews(*w);
  w->autoDimension();
  w->recordChange(QStringLiteral("Automatisch bemaßen"));
  w->autoDrawing();
  ASSERT_EQ(w->sheetIndex(), 0);
  const auto chooseFormat = [&w](const char* format) { choosePaper(*w, format); };
  const auto chooseScale = [&w](double scale) { chooseSheetScale(*w, scale); };
  chooseScale(1);
  ASSERT_EQ(w->currentSheet().format, QStringLiteral("A3"));

  struct Row {
    const char* step;
    std::function<void()> change;
  };
  const Row rows[] = {
      {"A3 → A4 at 1:1", [&] { chooseFormat("A4"); }},
      {"A3 at 1:1, then 1:2",
       [&] {
         chooseFormat("A3");
         chooseScale(1);
         chooseScale(0.5);
       }},
      {"Breite 120 → 140 at 1:1",
       [&] {
         chooseScale(1);
         doc.controller.apply(
             {app::Edit::Parameters, QStringLiteral("Parameter ändern"), [](model::Document& d) {
                for (model::Parameter& p : d.parameters)
                  if (p.name == QStringLiteral("Breite")) p.expr = QStringLiteral("140 mm");
              }});
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.step);
    awaitViews(*w);
    const std::map<int, drawing::P2> before = noteOffsets(*w);
    ASSERT_FALSE(before.empty());
    row.change();
    expectLaidOutInside(*w, before);
    if (row.step == rows[0].step) {
      EXPECT_LT(w->currentSheet().scale, 1) << "a smaller scale that fits A4";
      takeScreenshot(*w, QSize(1280, 720), QStringLiteral("sheet-a3-to-a4.png"));
      const QLabel& hint = *w->hintLabel();
      EXPECT_LE(hint.fontMetrics().horizontalAdvance(hint.text()), hint.width())
          << "the hint shows whole: " << hint.text().toStdString();
    }
  }

  // Inspection numbers: each 6 × 4.4 mm ellipse off the other dimensions'
  // texts, the frames but its own, the leaders of the frames and the other numbers.
  const drawing::Sheet& sheet = w->currentSheet();
  const double h = sheet.style.textHeight;
  std::map<int, drawing::InspectionRow> rowsByNumber;
  for (const drawing::InspectionRow& r : drawing::inspectionPlan(sheet)) rowsByNumber[r.number] = r;
  const auto marks = w->inspectionMarks();
  ASSERT_GE(marks.size(), 10u);
  for (const auto& [number, c] : marks) {
    SCOPED_TRACE(number);
    const QRectF ellipse(c.x - 3, c.y - 2.2, 6, 4.4);
    const drawing::InspectionRow& row = rowsByNumber.at(number);
    for (const Dim& d : sheet.dims) {
      if (d.id == row.dimId) continue;
      const app::DimGeometry g = w->dimGeometry(d);
      if (!g.valid) continue;
      EXPECT_FALSE(ellipse.intersects(
          app::dimTextCorners(g.textPos, g.textAngle, g.text, h, g.textCentred).boundingRect()))
          << "on the text " << g.text.singleLine().toStdString();
    }
    for (const drawing::Note& n : sheet.notes) {
      if (n.kind != drawing::NoteGdt && n.kind != drawing::NoteDatum) continue;
      const QRectF box =
          n.kind == drawing::NoteGdt ? w->gdtFrameRect(n) : QRectF(n.pos.x - h, n.pos.y - h, 2 * h, 2 * h);
      if (n.id != row.noteId) {
        EXPECT_FALSE(ellipse.intersects(box)) << "on frame or datum " << n.id;
      }
      const std::array<drawing::P2, 3> leader =
          n.kind == drawing::NoteGdt ? drawing::gdtLeader(n, w->noteAnchor(n), h)
                                     : std::array<drawing::P2, 3>{n.pos, w->noteAnchor(n), w->noteAnchor(n)};
      for (int k = 0; k < 2; ++k) {
        // Sampled along the leader: no point of it inside the ellipse's box.
        for (int t = 0; t <= 100; ++t) {
          const QPointF p(leader[k].x + (leader[k + 1].x - leader[k].x) * t / 100.0,
                          leader[k].y + (leader[k + 1].y - leader[k].y) * t / 100.0);
          if (ellipse.contains(p)) {
            ADD_FAILURE() << "under the leader of " << n.id;
            break;
          }
        }
      }
    }
    for (const auto& [other, d] : marks) {
      if (other != number) {
        EXPECT_FALSE(ellipse.intersects(QRectF(d.x - 3, d.y - 2.2, 6, 4.4))) << "on " << other;
      }
    }
  }
}

// The walk through the bracket's drawing: A4, the model made wider, then the
// automatic dimensions, which get their room inside the drawing area; the
// hint line does not keep a step's news once the sheet says otherwise.
TEST_F(SheetFaithfulness, AutomaticDimensionsAfterAModelChangeGetTheirRoom) {
  BracketDocument doc;
  WindowGuard w(doc.controller);
  w->setQuietWaits(true);
  awaitViews(*w);
  const auto chooseFormat = [&w](const char* format) {
    w->formatCombo()->setCurrentIndex(w->formatCombo()->findData(QString::fromLatin1(format)));
    awaitViews(*w);
    QApplication::processEvents();
  };
  chooseFormat("A4");
  ASSERT_LT(w->currentSheet().scale, 1);
  EXPECT_TRUE(w->hintLabel()->text().contains(QStringLiteral("verkleinert")))
      << w->hintLabel()->text().toStdString();
  // Back on A3 the views fit at the scale they have: no word of a reduction.
  chooseFormat("A3");
  EXPECT_FALSE(w->hintLabel()->text().contains(QStringLiteral("verkleinert")))
      << w->hintLabel()->text().toStdString();
  chooseFormat("A4");

  // Still fitting the wider model, the views stay where they are.
  doc.controller.apply({app::Edit::Parameters, QStringLiteral("Parameter ändern"), [](model::Document& d) {
                          for (model::Parameter& p : d.parameters)
                            if (p.name == QStringLiteral("Breite")) p.expr = QStringLiteral("140 mm");
                        }});
  awaitViews(*w);
  QApplication::processEvents();
  w->autoDimension();
  w->recordChange(QStringLiteral("Auto-Maße"));
  expectLaidOutInside(*w, {});
  EXPECT_FALSE(w->hintLabel()->text().contains(QStringLiteral("Nicht alle Maße")))
      << w->hintLabel()->text().toStdString();
  takeScreenshot(*w, QSize(1280, 720), QStringLiteral("sheet-auto-dimensions-after-change.png"));
}

// The bracket's sheet over both papers at 1:1, 1:2 and the scale the
// arrangement chooses, dimensioned automatically, before and after its width
// changes: views, dimension lines and texts, captions, balloons, frame and
// title block with the parts list keep clear of each other, or the hint line
// names whole what could not be placed. A3 holds the bracket at each of
// these scales, so there nothing may stay crowded; A4 holds it at 1:2, the
// scale the arrangement must find there. Only a scale the user forces may
// leave things crowded: wherever the window chose the scale (the
// arrangement, the automatic dimensions, a change of the model) all stands
// clear.
TEST_F(SheetFaithfulness, EveryPaperAndScaleKeepsTheSheetClear) {
  BracketDocument doc;
  WindowGuard w(doc.controller);
  w->setQuietWaits(true);
  awaitViews(*w);
  w->autoBalloons();
  const auto settle = [&w] {
    awaitViews(*w);
    QApplication::processEvents();
    awaitViews(*w);
    QApplication::processEvents();
  };
  const auto chooseFormat = [&w](const char* format) { choosePaper(*w, format); };
  const auto chooseScale = [&w](double scale) { chooseSheetScale(*w, scale); };
  const auto arrange = [&w] {
    for (QAction* a : w->findChildren<QAction*>())
      if (a->text() == QStringLiteral("Standardansichten anordnen")) return a->trigger();
    ADD_FAILURE() << "no arrangement command";
  };
  const auto expectClear = [&](const QString& shot, bool forced) {
    settle();
    const QStringList crowded = w->crowdedItems();
    const QString hint = w->hintLabel()->text();
    if (w->currentSheet().format == QStringLiteral("A3") || !forced) {
      EXPECT_TRUE(crowded.isEmpty()) << crowded.join(QStringLiteral(", ")).toStdString();
    }
    // The list shows the scale the sheet has.
    EXPECT_EQ(w->scaleCombo()->currentText(), drawing::scaleText(w->currentSheet().scale));
    // Views over the frame are named first: what crowds them follows once
    // the user has given them room.
    if (!hint.contains(QStringLiteral("passt nicht in den Zeichnungsbereich")) &&
        !hint.contains(QStringLiteral("passen nicht in den Zeichnungsbereich")))
      for (const QString& name : crowded)
        EXPECT_TRUE(hint.contains(name)) << name.toStdString() << " unnamed, hint: " << hint.toStdString();
    // What lies over the frame or on the title block is named with them.
    expectNamedOverTheEdge(*w);
    takeScreenshot(*w, QSize(1280, 720), shot);
  };
  double width = 120;
  for (const char* format : {"A4", "A3"})
    for (const double scale : {1.0, 0.5, 0.0}) {
      const QString row = QStringLiteral("%1-%2").arg(
          QString::fromLatin1(format), scale > 0 ? drawing::scaleText(scale).remove(' ') : "auto");
      SCOPED_TRACE(row.toStdString());
      chooseFormat(format);
      if (row == QStringLiteral("A3-1:1")) {
        EXPECT_EQ(w->currentSheet().scale, 0.5) << "larger paper gives back what smaller paper took";
      }
      if (scale > 0)
        chooseScale(scale);
      else
        arrange();
      if (row == QStringLiteral("A4-auto")) {
        EXPECT_EQ(w->currentSheet().scale, 0.5) << "the largest scale with room for the dimensions";
        EXPECT_TRUE(w->crowdedItems().isEmpty())
            << w->crowdedItems().join(QStringLiteral(", ")).toStdString();
      }
      // As chosen, with the dimensions of the row before; then dimensioned anew.
      expectClear(QStringLiteral("sheet-clear-%1-chosen.png").arg(row).replace(':', '_'), scale > 0);
      w->autoDimension();
      w->recordChange(QStringLiteral("Automatisch bemaßen"));
      expectClear(QStringLiteral("sheet-clear-%1.png").arg(row).replace(':', '_'), false);
      // Wider and narrower by turns, dimensioned again as the hint asks.
      width = width == 120 ? 140 : 120;
      doc.controller.apply(
          {app::Edit::Parameters, QStringLiteral("Parameter ändern"), [width](model::Document& d) {
             for (model::Parameter& p : d.parameters)
               if (p.name == QStringLiteral("Breite")) p.expr = QStringLiteral("%1 mm").arg(width);
           }});
      settle();
      w->autoDimension();
      w->recordChange(QStringLiteral("Automatisch bemaßen"));
      expectClear(QStringLiteral("sheet-clear-%1-breite%2.png").arg(row).arg(width).replace(':', '_'), false);
    }

  // A component below and left of the bracket grows its views where their
  // dimensions stand: they step out of the grown views.
  model::Component block;
  block.id = 70;
  block.name = QStringLiteral("Sockel");
  block.embedded = io::shapeToBlob(BRepPrimAPI_MakeBox(gp_Pnt(-40, -40, -30), 30, 30, 20).Shape());
  doc.controller.document().components.push_back(block);
  doc.controller.commit(QStringLiteral("Komponente"));
  settle();
  std::map<int, QRectF> boxes;
  for (const drawing::SheetItem& item : w->sheetItems())
    if (item.kind == drawing::SheetItem::View) boxes[item.view] = item.boxes.front();
  const std::vector<Dim> dims = w->currentSheet().dims;
  for (const Dim& d : dims) {
    if (d.kind != drawing::DimHorizontal && d.kind != drawing::DimVertical) continue;
    const View& view = *w->findView(d.view);
    const drawing::P2 a = w->toSheet(view, d.a), b = w->toSheet(view, d.b);
    const QRectF& box = boxes.at(d.view);
    if (d.kind == drawing::DimHorizontal) {
      const double at = (a.y + b.y) / 2 + d.offset;
      EXPECT_FALSE(at > box.top() && at < box.bottom()) << d.measured() << " inside its view";
    } else {
      const double at = (a.x + b.x) / 2 + d.offset;
      EXPECT_FALSE(at > box.left() && at < box.right()) << d.measured() << " inside its view";
    }
  }
  expectClear(QStringLiteral("sheet-clear-component.png"), false);
}

// A document whose one body is the shape, as an import leaves it.
struct ShapeDocument {
  ShapeDocument(const TopoDS_Shape& shape, const QString& name) {
    controller.document().addFeature(
        QStringLiteral("import"),
        QJsonObject{{"file", name}, {"brep", io::shapeToBlob(shape)}, {"names", QJsonArray{name}}}, -1);
    controller.commit(name);
  }
  app::DocumentController controller;
};

// The lengths of a dimension's drawn lines, extension lines left out, that
// lie on a line of another dimension: sampled every 0.1 mm, a sample counts
// within 0.2 mm of the other line.
double lengthOnOneAnother(const app::DimGeometry& a, const app::DimGeometry& b) {
  const auto distance = [](drawing::P2 p, const app::DimGeometry::Segment& s) {
    const double dx = s.to.x - s.from.x, dy = s.to.y - s.from.y, l2 = dx * dx + dy * dy;
    const double t = l2 > 0 ? std::clamp(((p.x - s.from.x) * dx + (p.y - s.from.y) * dy) / l2, 0.0, 1.0) : 0;
    return std::hypot(p.x - s.from.x - t * dx, p.y - s.from.y - t * dy);
  };
  double on = 0;
  for (const app::DimGeometry::Segment& s : a.lines) {
    if (s.extension) continue;
    const double l = std::hypot(s.to.x - s.from.x, s.to.y - s.from.y);
    for (double u = 0; u <= l; u += 0.1) {
      const drawing::P2 p{s.from.x + (s.to.x - s.from.x) * u / l, s.from.y + (s.to.y - s.from.y) * u / l};
      if (std::any_of(b.lines.begin(), b.lines.end(), [&](const app::DimGeometry::Segment& t) {
            return !t.extension && distance(p, t) < 0.2;
          }))
        on += 0.1;
    }
  }
  return on;
}

// A flange (bore, bolt circle, chamfer) and a plate with four holes on both
// papers, arranged and dimensioned automatically: no dimension line lies on
// another's, each size stands once in a view (a horizontal and a vertical
// length of the same value are two sizes), and the scale is the largest
// standard one at which everything stands clear: at the next larger one the
// sheet is crowded or the automatic dimensions take it back.
TEST_F(SheetFaithfulness, OtherPartsGetEachSizeOnceAtTheLargestScaleThatFits) {
  struct Part {
    const char* name;
    TopoDS_Shape shape;
    double newDrawingScale;  // A3, as a new drawing opens
  };
  const Part parts[] = {
      {"flansch", flangeShape(), 1},
      {"platte", plateShape(200, 100, {{20, 20, 4.5}, {180, 20, 4.5}, {180, 80, 4.5}, {20, 80, 4.5}}), 1},
  };
  for (const Part& part : parts) {
    SCOPED_TRACE(part.name);
    ShapeDocument doc(part.shape, QString::fromLatin1(part.name));
    WindowGuard w(doc.controller);
    w->setQuietWaits(true);
    const auto settle = [&w] {
      awaitViews(*w);
      QApplication::processEvents();
      awaitViews(*w);
      QApplication::processEvents();
    };
    const auto arrange = [&w] {
      for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == QStringLiteral("Standardansichten anordnen")) return a->trigger();
      ADD_FAILURE() << "no arrangement command";
    };
    const auto dimension = [&] {
      w->autoDimension();
      w->recordChange(QStringLiteral("Automatisch bemaßen"));
      settle();
    };
    settle();
    ASSERT_EQ(w->currentSheet().format, QStringLiteral("A3"));
    EXPECT_EQ(w->currentSheet().scale, part.newDrawingScale);

    for (const char* format : {"A4", "A3"}) {
      SCOPED_TRACE(format);
      choosePaper(*w, format);
      arrange();
      settle();
      dimension();
      // Arranged again with the dimensions it has now.
      arrange();
      settle();
      const double scale = w->currentSheet().scale;
      if (QLatin1String(format) == QLatin1String("A3")) {
        EXPECT_EQ(scale, part.newDrawingScale);
      }
      EXPECT_TRUE(w->crowdedItems().isEmpty()) << w->crowdedItems().join(QStringLiteral(", ")).toStdString();
      EXPECT_TRUE(w->dimensionsFitTheFrame());
      EXPECT_FALSE(w->hintLabel()->text().contains(QStringLiteral("Nicht")))
          << w->hintLabel()->text().toStdString();

      const std::vector<Dim> dims = w->currentSheet().dims;
      ASSERT_FALSE(dims.empty());
      std::map<int, std::vector<std::pair<QString, int>>> sizes;  // per view: value, kind
      for (size_t i = 0; i < dims.size(); ++i) {
        const app::DimGeometry g = w->dimGeometry(dims[i]);
        const QString text = g.text.singleLine();
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(text.contains(QStringLiteral("118"))) << "the chamfer's edge";
        for (size_t j = i + 1; j < dims.size(); ++j)
          // Lines crossing at the 20° the leader angles keep at least share ~1.2 mm.
          EXPECT_LT(lengthOnOneAnother(g, w->dimGeometry(dims[j])), 3.0)
              << "on " << w->dimGeometry(dims[j]).text.singleLine().toStdString();
        const QRegularExpressionMatch number =
            QRegularExpression(QStringLiteral("([0-9]+(,[0-9]+)?)$")).match(g.text.main);
        ASSERT_TRUE(number.hasMatch()) << g.text.main.toStdString();
        for (const auto& [value, kind] : sizes[dims[i].view])
          if (value == number.captured(1)) {
            const std::set<int> kinds = {kind, dims[i].kind};
            EXPECT_EQ(kinds, (std::set<int>{drawing::DimHorizontal, drawing::DimVertical}))
                << value.toStdString() << " twice in view " << dims[i].view;
          }
        sizes[dims[i].view].emplace_back(number.captured(1), dims[i].kind);
      }
      takeScreenshot(*w, QSize(1280, 720), QStringLiteral("sheet-%1-%2.png").arg(part.name, format));

      // One standard scale larger, dimensioned anew.
      const std::vector<double>& scales = drawing::standardScales();
      const auto at = std::find(scales.begin(), scales.end(), scale);
      ASSERT_NE(at, scales.end());
      ASSERT_NE(at, scales.begin());
      chooseSheetScale(*w, *(at - 1));
      dimension();
      EXPECT_TRUE(w->currentSheet().scale < *(at - 1) || !w->crowdedItems().isEmpty())
          << "fits at " << drawing::scaleText(*(at - 1)).toStdString();
    }
  }
}

}  // namespace
}  // namespace tvk::test
