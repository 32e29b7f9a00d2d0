#include "app/view/AnnotationOverlay.h"

#include "app/theme/Theme.h"
#include "app/view/ModelPointJson.h"
#include "app/view/Viewer.h"

#include <V3d_View.hxx>

#include <QFontMetricsF>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QSettings>

namespace tvk::app {

namespace {

const QColor kAnnotation(255, 210, 90);
const QColor kResolved(80, 200, 120);
const QColor kOpen(255, 140, 60);
constexpr int kMaxCommentChars = 40;

// One paint's painter, metrics and colours, shared by every label of it.
struct Labels {
  QPainter& painter;
  QFontMetricsF metrics;
  QColor fill;
  double lineHeight;

  // A box of the text's advance + 12 by the line height + 6, rounded by 4 px,
  // the text centred in it.
  void draw(const QPointF& topLeft, const QString& text, const QColor& colour, double advance) const {
    const QRectF box(topLeft, QSizeF(advance + 12, lineHeight + 6));
    painter.setPen(QPen(colour, 1.2));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 4, 4, Qt::AbsoluteSize);
    // Centred by hand: a plain baseline position spares the layout that
    // aligned text in a rectangle costs at every frame.
    painter.drawText(QPointF(topLeft.x() + 6, topLeft.y() + 3 + metrics.ascent()), text);
  }
};

void drawDot(QPainter& painter, const QPointF& at) {
  painter.drawEllipse(QRectF(at.x() - 2.5, at.y() - 2.5, 5, 5));
}

void drawAnnotation(const Labels& labels, const Graphic3d_Camera& camera, QSize size,
                    const QJsonObject& record) {
  QPainter& painter = labels.painter;
  const QPointF a = AnnotationOverlay::project(camera, size.width(), size.height(),
                                               pointFromJson(record.value(QLatin1String("p"))));
  const QString text = record.value(QLatin1String("text")).toString();
  const double advance = labels.metrics.horizontalAdvance(text);
  if (record.value(QLatin1String("kind")).toString() == QLatin1String("dim")) {
    const QPointF b = AnnotationOverlay::project(camera, size.width(), size.height(),
                                                 pointFromJson(record.value(QLatin1String("q"))));
    painter.setPen(QPen(kAnnotation, 1.4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(a, b);
    painter.setBrush(kAnnotation);
    drawDot(painter, a);
    drawDot(painter, b);
    const QPointF m = (a + b) / 2;
    labels.draw(QPointF(m.x() - 6 - advance / 2, m.y() - 10 - labels.lineHeight), text, kAnnotation, advance);
    return;
  }
  painter.setPen(QPen(kAnnotation, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter.drawLine(a, QPointF(a.x() + 28, a.y() - 34 + labels.lineHeight / 2 + 3));
  painter.setBrush(kAnnotation);
  drawDot(painter, a);
  labels.draw(QPointF(a.x() + 28, a.y() - 34), text, kAnnotation, advance);
}

void drawComment(const Labels& labels, const Graphic3d_Camera& camera, QSize size, const QJsonObject& record,
                 int number) {
  QPainter& painter = labels.painter;
  const bool resolved = record.value(QLatin1String("status")).toString() == QLatin1String("erledigt");
  const QColor colour = resolved ? kResolved : kOpen;
  const QPointF a = AnnotationOverlay::project(camera, size.width(), size.height(),
                                               pointFromJson(record.value(QLatin1String("p"))));
  const QPointF c(a.x(), a.y() - 16);
  painter.setPen(QPen(Qt::white, 1.5));
  painter.setBrush(colour);
  painter.drawLine(a, c);
  const QRectF circle(c.x() - 10, c.y() - 10, 20, 20);
  painter.drawEllipse(circle);
  const QString digits = QString::number(number);
  const double digitsAdvance = labels.metrics.horizontalAdvance(digits);
  painter.drawText(QPointF(circle.center().x() - digitsAdvance / 2,
                           circle.center().y() - labels.lineHeight / 2 + labels.metrics.ascent()),
                   digits);
  if (resolved) return;
  QString text = record.value(QLatin1String("text")).toString();
  if (text.size() > kMaxCommentChars) text = text.left(kMaxCommentChars - 1) + QChar(0x2026);
  labels.draw(QPointF(c.x() + 14, c.y() - 10), text, colour, labels.metrics.horizontalAdvance(text));
}

}  // namespace

AnnotationOverlay::AnnotationOverlay(DocumentSource document, CameraSource camera, QWidget* parent)
    : QWidget(parent), document_(std::move(document)), camera_(std::move(camera)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
}

AnnotationOverlay::~AnnotationOverlay() = default;

AnnotationOverlay::CameraSource AnnotationOverlay::cameraOf(Viewer* viewer) {
  return [viewer = QPointer<Viewer>(viewer)]() -> Handle(Graphic3d_Camera) {
    if (!viewer || viewer->view.IsNull()) return {};
    return viewer->view->Camera();
  };
}

QPointF AnnotationOverlay::project(const Graphic3d_Camera& camera, int width, int height,
                                   const gp_Pnt& point) {
  const gp_Pnt ndc = camera.Project(point);
  return {(ndc.X() + 1) / 2 * width, (1 - ndc.Y()) / 2 * height};
}

bool AnnotationOverlay::hasContent(const model::Document& document, const Look& look) {
  return (look.annotations && !document.pmi.isEmpty()) || (look.comments && !document.comments.isEmpty());
}

void AnnotationOverlay::paint(QPainter& painter, const model::Document& document,
                              const Graphic3d_Camera& camera, QSize size, const Look& look) {
  if (!hasContent(document, look)) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setFont(look.font);
  QColor fill = look.background;
  fill.setAlphaF(0.88f);
  const QFontMetricsF metrics(look.font);
  const Labels labels{painter, metrics, fill, metrics.height()};
  if (look.annotations)
    for (const QJsonValue& record : document.pmi) drawAnnotation(labels, camera, size, record.toObject());
  if (look.comments) {
    int number = 0;
    for (const QJsonValue& record : document.comments)
      drawComment(labels, camera, size, record.toObject(), ++number);
  }
}

void AnnotationOverlay::paintEvent(QPaintEvent* /*event*/) {
  const QSettings settings;
  Look look;
  look.annotations = settings.value(QStringLiteral("pmi/visible"), true).toBool();
  look.comments = settings.value(QStringLiteral("comments/visible"), true).toBool();
  const model::Document& document = document_.document();
  if (!hasContent(document, look)) return;
  // Before the view's graphics are up there is no camera to place anything with.
  const Handle(Graphic3d_Camera) camera = camera_ ? camera_() : Handle(Graphic3d_Camera)();
  if (camera.IsNull()) return;
  look.font = font();
  look.font.setPixelSize(12);
  look.background = Theme::instance().bg0;
  QPainter painter(this);
  paint(painter, document, *camera, size(), look);
}

}  // namespace tvk::app
