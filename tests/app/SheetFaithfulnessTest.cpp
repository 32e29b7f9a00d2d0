// A drawing never shows less than it means without saying so: dimensions the
// model left behind, views over the frame or the title block and a logo left
// out are named on screen, in the export's hint and in the inspection plan;
// captions, tolerance frames and title-block texts keep off each other.
#include "app/drawings/DimensionPaint.h"
#include "app/drawings/DrawingWindow.h"
#include "app/drawings/SheetCanvas.h"
#include "app/platform/FileDialogs.h"
#include "app/theme/FixedColours.h"
#include "drawing/TitleBlock.h"
#include "model/Feature.h"
#include "tests/app/DrawingFixtures.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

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

}  // namespace
}  // namespace tvk::test
