// The annotation overlay painted into an image through a fixed orthographic
// camera: where the labels, leaders and circles land, what is left out, and
// that the widget over the view paints nothing without a camera and lets
// the mouse through.
#include "app/theme/Theme.h"
#include "app/view/AnnotationOverlay.h"
#include "app/view/ModelPointJson.h"
#include "model/Document.h"
#include "tests/support/ModalAnswer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace tvk::test {
namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// Looks down −Z at the origin; 200 mm fill the 600 px height, so 1 mm is 3 px.
Handle(Graphic3d_Camera) fixedCamera() {
  Handle(Graphic3d_Camera) camera = new Graphic3d_Camera();
  camera->SetProjectionType(Graphic3d_Camera::Projection_Orthographic);
  camera->SetEye(gp_Pnt(0, 0, 100));
  camera->SetCenter(gp_Pnt(0, 0, 0));
  camera->SetUp(gp_Dir(0, 1, 0));
  camera->SetAspect(double(kWidth) / kHeight);
  camera->SetScale(200);
  camera->SetZRange(1, 1000);
  return camera;
}

app::AnnotationOverlay::Look look() {
  app::AnnotationOverlay::Look l;
  l.font = QFont();
  l.font.setPixelSize(12);
  l.background = QColor(20, 24, 30);
  return l;
}

QImage painted(const model::Document& document, const app::AnnotationOverlay::Look& l = look()) {
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  app::AnnotationOverlay::paint(painter, document, *fixedCamera(), image.size(), l);
  painter.end();
  return image;
}

// The box around every pixel drawn inside the area; null when none is.
QRect drawnIn(const QImage& image, const QRect& area = QRect(0, 0, kWidth, kHeight)) {
  QRect box;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) box |= QRect(x, y, 1, 1);
  return box;
}

int maxAlphaAround(const QImage& image, const QPointF& at) {
  int alpha = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      alpha = qMax(alpha, qAlpha(image.pixel(int(at.x()) + dx, int(at.y()) + dy)));
  return alpha;
}

bool isColour(const QColor& c, const QColor& colour) {
  return qAbs(c.red() - colour.red()) < 12 && qAbs(c.green() - colour.green()) < 12 &&
         qAbs(c.blue() - colour.blue()) < 12 && c.alpha() > 100;
}

// Whether the pixel at the place or one beside it has the colour: thin
// antialiased lines cover two pixel rows in part.
bool isColourNear(const QImage& image, int x, int y, const QColor& colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (isColour(image.pixelColor(x + dx, y + dy), colour)) return true;
  return false;
}

QJsonObject record(const char* kind, gp_Pnt p, const QString& text) {
  return {{"id", 1}, {"kind", kind}, {"p", app::pointToJson(p)}, {"text", text}};
}

QJsonObject comment(gp_Pnt p, const char* status, const QString& text) {
  return {{"id", 2}, {"status", status}, {"p", app::pointToJson(p)}, {"text", text}};
}

TEST(AnnotationOverlay, ProjectsThroughTheCamera) {
  const Handle(Graphic3d_Camera) camera = fixedCamera();
  // 3 px per mm about the centre (400, 300), y upwards in the model.
  EXPECT_LT((app::AnnotationOverlay::project(*camera, kWidth, kHeight, gp_Pnt(0, 0, 0)) - QPointF(400, 300))
                .manhattanLength(),
            1e-6);
  EXPECT_LT(
      (app::AnnotationOverlay::project(*camera, kWidth, kHeight, gp_Pnt(10, 20, -5)) - QPointF(430, 240))
          .manhattanLength(),
      1e-6);
}

TEST(AnnotationOverlay, NoteLabelSitsUpRightOfItsAnchorWithTheLeaderAtItsLeftEdge) {
  model::Document document;
  const QString text = QStringLiteral("Gehärtet 58 HRC");
  document.pmi = QJsonArray{record("note", gp_Pnt(0, 0, 0), text)};
  const QImage image = painted(document);
  const QFontMetricsF metrics(look().font);
  const double fh = metrics.height();
  // The box: top left at (428, 266), tw + 12 wide, fh + 6 high (right of
  // the leader's end, only the box is drawn).
  const QRect box = drawnIn(image, QRect(430, 0, kWidth - 430, kHeight));
  EXPECT_NEAR(box.top(), 266, 1.5);
  EXPECT_NEAR(box.right() + 1, 428 + metrics.horizontalAdvance(text) + 12, 1.5);
  EXPECT_NEAR(box.bottom() + 1, 266 + fh + 6, 1.5);
  EXPECT_TRUE(isColourNear(image, 440, 266, QColor(255, 210, 90)));
  EXPECT_GT(qAlpha(image.pixel(428, 269)), 200) << "the box's left edge";
  EXPECT_EQ(qAlpha(image.pixel(425, 269)), 0);
  // The leader leaves the dot at the anchor and ends at the box's left edge
  // at half its height.
  EXPECT_TRUE(isColour(image.pixelColor(400, 300), QColor(255, 210, 90)));
  const double endY = 266 + fh / 2 + 3;
  EXPECT_GT(maxAlphaAround(image, QPointF(414, (300 + endY) / 2)), 150);
  EXPECT_GT(maxAlphaAround(image, QPointF(426, endY + 2 * (300 - endY) / 28)), 150);
  EXPECT_EQ(drawnIn(image, QRect(0, 0, 396, kHeight)), QRect()) << "nothing left of the dot";
}

TEST(AnnotationOverlay, EmptyDimensionShowsASmallBoxAboveTheMiddleOfItsLine) {
  model::Document document;
  QJsonObject dim = record("dim", gp_Pnt(-30, 0, 0), QString());
  dim.insert("q", app::pointToJson(gp_Pnt(30, 0, 0)));
  document.pmi = QJsonArray{dim};
  const QImage image = painted(document);
  const double fh = QFontMetricsF(look().font).height();
  // The line runs from x 310 to 490 at y 300; above it only the label.
  EXPECT_TRUE(isColourNear(image, 350, 300, QColor(255, 210, 90)));
  const QRect box = drawnIn(image, QRect(0, 0, kWidth, 296));
  EXPECT_NEAR(box.left(), 394, 1.5);
  EXPECT_NEAR(box.right() + 1, 406, 1.5);
  EXPECT_NEAR(box.top(), 300 - 10 - fh, 1.5);
  EXPECT_NEAR(box.bottom() + 1, 296, 1.5);
}

TEST(AnnotationOverlay, CommentsAreNumberedCirclesAboveTheAnnotations) {
  model::Document document;
  const QString longText = QString(45, QLatin1Char('x'));
  document.pmi = QJsonArray{record("surface", gp_Pnt(0, 0, 0), QStringLiteral("√ Ra 1,6"))};
  document.comments = QJsonArray{comment(gp_Pnt(-50, 40, 0), "erledigt", QStringLiteral("Radius vergrößert")),
                                 comment(gp_Pnt(0, 0, 0), "offen", longText),
                                 comment(gp_Pnt(-50, -40, 0), "Offen", QString(40, QLatin1Char('y')))};
  const QImage image = painted(document);
  const QFontMetricsF metrics(look().font);
  // Resolved: a green circle at (250, 164) without a label.
  EXPECT_TRUE(isColour(image.pixelColor(250 - 6, 164 + 3), QColor(80, 200, 120)));
  EXPECT_EQ(drawnIn(image, QRect(262, 140, 100, 40)), QRect());
  // Open: orange, above the surface sign at the same anchor; its label holds
  // 39 characters and "…" and moves one box height and a gap down, off the
  // sign's label.
  EXPECT_TRUE(isColour(image.pixelColor(400 - 6, 284 + 3), QColor(255, 140, 60)));
  const int shiftedTop = int(std::round(274 + metrics.height() + 8));
  EXPECT_NEAR(drawnIn(image, QRect(412, shiftedTop - 4, kWidth - 412, 12)).top(), shiftedTop, 1.5);
  const QRect label = drawnIn(image, QRect(412, shiftedTop, kWidth - 412, 12));
  EXPECT_NEAR(label.left(), 414, 1.5);
  const QString shortened = QString(39, QLatin1Char('x')) + QChar(0x2026);
  EXPECT_NEAR(label.right() + 1, 414 + metrics.horizontalAdvance(shortened) + 12, 1.5);
  // Exactly 40 characters stay whole.
  const QRect whole = drawnIn(image, QRect(262, 410, kWidth - 262, 12));
  EXPECT_NEAR(whole.right() + 1, 264 + metrics.horizontalAdvance(QString(40, QLatin1Char('y'))) + 12, 1.5);
  // The numbers count every comment, the resolved one too: alone, the third
  // circle would show another number.
  model::Document alone;
  alone.comments = QJsonArray{document.comments[2]};
  const QRect thirdCircle(243, 397, 14, 14);
  EXPECT_NE(image.copy(thirdCircle), painted(alone).copy(thirdCircle));
  model::Document sameNumber;
  sameNumber.comments =
      QJsonArray{comment(gp_Pnt(90, 90, 0), "offen", QStringLiteral("a")),
                 comment(gp_Pnt(90, -90, 0), "erledigt", QStringLiteral("b")), document.comments[2]};
  EXPECT_EQ(image.copy(thirdCircle), painted(sameNumber).copy(thirdCircle));
}

// A note and an open comment pinned to one point: the comment's label
// moves off the note's, which shows as it does alone.
TEST(AnnotationOverlay, ACommentLabelLeavesANoteAtTheSamePointInSight) {
  model::Document note;
  const QString text = QStringLiteral("Gehärtet 58 HRC");
  note.pmi = QJsonArray{record("note", gp_Pnt(0, 0, 0), text)};
  model::Document both;
  both.pmi = note.pmi;
  both.comments =
      QJsonArray{comment(gp_Pnt(0, 0, 0), "offen", QStringLiteral("Radius prüfen, Kante scharf"))};
  const QFontMetricsF metrics(look().font);
  // The note's box as the first test places it.
  const QRect box(428, 266, int(std::ceil(metrics.horizontalAdvance(text) + 12)),
                  int(std::ceil(metrics.height() + 6)));
  const QImage alone = painted(note);
  const QImage withComment = painted(both);
  EXPECT_EQ(withComment.copy(box), alone.copy(box));
  // The comment's label is drawn all the same, below the note's.
  EXPECT_FALSE(drawnIn(withComment, QRect(412, box.bottom() + 2, kWidth - 412, 20)).isNull());
}

TEST(AnnotationOverlay, NothingIsPaintedWhenNothingIsShown) {
  model::Document withRecords;
  withRecords.pmi = QJsonArray{record("note", gp_Pnt(0, 0, 0), QStringLiteral("a"))};
  withRecords.comments = QJsonArray{comment(gp_Pnt(0, 0, 0), "offen", QStringLiteral("b"))};
  model::Document onlyComments;
  onlyComments.comments = withRecords.comments;
  struct Case {
    const char* label;
    const model::Document* document;
    bool annotations;
    bool comments;
  };
  const model::Document empty;
  for (const Case& c : {Case{"both empty", &empty, true, true}, Case{"both off", &withRecords, false, false},
                        Case{"annotations off, no comments", &onlyComments, false, false}}) {
    app::AnnotationOverlay::Look l = look();
    l.annotations = c.annotations;
    l.comments = c.comments;
    EXPECT_FALSE(app::AnnotationOverlay::hasContent(*c.document, l)) << c.label;
    EXPECT_EQ(drawnIn(painted(*c.document, l)), QRect()) << c.label;
  }
  // Annotations off, comments on: only the circle and its label.
  app::AnnotationOverlay::Look l = look();
  l.annotations = false;
  const QImage image = painted(withRecords, l);
  EXPECT_FALSE(isColour(image.pixelColor(400, 300), QColor(255, 210, 90)));
  EXPECT_TRUE(isColour(image.pixelColor(400 - 6, 284 + 3), QColor(255, 140, 60)));
}

TEST(AnnotationOverlay, WithoutACameraTheWidgetPaintsNothingAndPassesTheMouseOn) {
  QSettings().clear();
  model::Document document;
  document.pmi = QJsonArray{record("note", gp_Pnt(0, 0, 0), QStringLiteral("a"))};
  QWidget view;
  view.resize(kWidth, kHeight);
  Handle(Graphic3d_Camera) camera;
  auto* overlay = new app::AnnotationOverlay(
      {[&]() -> model::Document& { return document; }, {}, {}}, [&camera] { return camera; }, &view);
  overlay->setGeometry(view.rect());
  overlay->show();
  EXPECT_EQ(view.childAt(400, 300), nullptr) << "the mouse reaches the view below";
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents, false);
  EXPECT_EQ(view.childAt(400, 300), overlay) << "only the attribute lets it through";
  overlay->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  overlay->render(&image, {}, {}, QWidget::DrawChildren);
  EXPECT_EQ(drawnIn(image), QRect());
  // With a camera the same widget paints.
  camera = fixedCamera();
  overlay->render(&image, {}, {}, QWidget::DrawChildren);
  EXPECT_TRUE(isColour(image.pixelColor(400, 300), QColor(255, 210, 90)));
}

TEST(AnnotationOverlay, Picture) {
  model::Document document;
  QJsonObject dim = record("dim", gp_Pnt(-60, -45, 0), QStringLiteral("120,00 mm"));
  dim.insert("q", app::pointToJson(gp_Pnt(60, -45, 0)));
  document.pmi =
      QJsonArray{dim, record("note", gp_Pnt(-20, 10, 0), QStringLiteral("Kanten gebrochen 0,5 × 45°")),
                 record("gdt", gp_Pnt(40, 30, 0), QStringLiteral("⏥ 0,05 A")),
                 record("surface", gp_Pnt(60, -10, 0), QStringLiteral("√ Ra 1,6"))};
  document.comments =
      QJsonArray{comment(gp_Pnt(-70, 50, 0), "offen", QStringLiteral("Bohrbild mit Gegenstück abgleichen")),
                 comment(gp_Pnt(70, 50, 0), "erledigt", QStringLiteral("Radius vergrößert")),
                 comment(gp_Pnt(-40, -70, 0), "offen", QString(45, QLatin1Char('w')))};
  QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(58, 66, 80));
  QPainter painter(&image);
  app::AnnotationOverlay::Look l = look();
  l.background = app::Theme::instance().bg0;
  app::AnnotationOverlay::paint(painter, document, *fixedCamera(), image.size(), l);
  painter.end();
  EXPECT_TRUE(image.save(screenshotPath(QStringLiteral("overlay.png"))));
}

}  // namespace
}  // namespace tvk::test
