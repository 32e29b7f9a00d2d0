#include "app/view/AnnotationOverlay.h"

#include "app/theme/Theme.h"
#include "app/view/ModelPointJson.h"
#include "app/view/Viewer.h"

#include <V3d_View.hxx>

#include <QCache>
#include <QFontMetricsF>
#include <QJsonObject>
#include <QPainter>
#include <QPointer>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvk::app {

namespace {

const QColor kAnnotation(255, 210, 90);
const QColor kResolved(80, 200, 120);
const QColor kOpen(255, 140, 60);
constexpr int kMaxCommentChars = 40;
constexpr double kMaxSpriteWidth = 4000;
// How many box heights a label moves down or up to get off another one.
constexpr int kMaxLabelShifts = 4;

// Label boxes, numbered circles and dots look the same from frame to frame;
// the overlay repaints after every frame of the view, so each is drawn once
// (shaping the text and antialiasing the outlines are the costly part) and
// then copied to whole pixels. Bounded by the bytes of the pictures kept.
struct Sprite {
  QImage image;
  double advance = 0;  // of a label's text
};

QCache<QString, Sprite>& sprites() {
  static QCache<QString, Sprite> cache(32 << 20);
  return cache;
}

template <class Draw>
QImage picture(QSizeF size, double dpr, Draw draw) {
  QImage image((size * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(dpr);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  draw(painter);
  return image;
}

// Keeps the sprite and returns it; valid until the next one is kept.
const Sprite& keep(const QString& key, Sprite* sprite) {
  const Sprite& kept = *sprite;
  sprites().insert(key, sprite, int(qMin<qsizetype>(sprite->image.sizeInBytes(), 32 << 20)));
  return kept;
}

// One paint's painter, metrics and colours, shared by every label of it.
struct Labels {
  QPainter& painter;
  QFontMetricsF metrics;
  QColor fill;
  double lineHeight;
  double dpr;
  QString look;  // font and fill, part of every sprite's key
  // The key's start for each entry colour, made once per paint.
  QString keys[3] = {look + kAnnotation.name(QColor::HexArgb), look + kResolved.name(QColor::HexArgb),
                     look + kOpen.name(QColor::HexArgb)};
  // The label boxes and circles drawn so far in this paint: a later label
  // moves off them instead of hiding them.
  mutable std::vector<QRectF> taken;

  // The free spot nearest to the wanted corner for a box of the size, one
  // box height (and a gap) at a time down, then up; taken once chosen.
  QPointF freeSpot(const QPointF& wanted, const QSizeF& size) const {
    const double step = size.height() + 2;
    QPointF spot = wanted;
    for (int i = 0; i <= 2 * kMaxLabelShifts; ++i) {
      spot = wanted + QPointF(0, (i % 2 == 1 ? 1 : -1) * ((i + 1) / 2) * step);
      const QRectF box(spot, size);
      if (std::none_of(taken.begin(), taken.end(), [&box](const QRectF& t) { return t.intersects(box); }))
        break;
      // Nowhere free nearby: at its own place, as before.
      if (i == 2 * kMaxLabelShifts) spot = wanted;
    }
    taken.emplace_back(spot, size);
    return spot;
  }

  const QString& keyOf(const QColor& colour) const {
    return keys[colour == kAnnotation ? 0 : colour == kResolved ? 1 : 2];
  }

  void blit(const QImage& image, const QPointF& topLeft) const {
    painter.drawImage(QPointF(std::round(topLeft.x()), std::round(topLeft.y())), image);
  }

  // A box of the text's advance + 12 by the line height + 6, rounded by 4 px,
  // the text centred in it; place gives its wanted top left corner from the
  // advance, and the box goes to the nearest free spot. Returns its corner.
  template <class Place>
  QPointF draw(const QString& text, const QColor& colour, Place place) const {
    const QString key = keyOf(colour) + QLatin1Char('\x1f') + text;
    const auto spot = [&](double advance) {
      return freeSpot(place(advance), QSizeF(advance + 12, lineHeight + 6));
    };
    if (const Sprite* kept = sprites().object(key)) {
      const QPointF corner = spot(kept->advance);
      blit(kept->image, corner - QPointF(1, 1));
      return corner;
    }
    const double advance = metrics.horizontalAdvance(text);
    const QPointF corner = spot(advance);
    const auto box = [&](QPainter& p, const QPointF& corner) {
      p.setFont(painter.font());
      p.setPen(QPen(colour, 1.2));
      p.setBrush(fill);
      p.drawRoundedRect(QRectF(corner, QSizeF(advance + 12, lineHeight + 6)), 4, 4, Qt::AbsoluteSize);
      // Centred by hand: a plain baseline position spares the layout that
      // aligned text in a rectangle costs.
      p.drawText(QPointF(corner.x() + 6, corner.y() + 3 + metrics.ascent()), text);
    };
    // A text of a file may be any length: only labels that fit a screen are kept.
    if (advance > kMaxSpriteWidth) {
      box(painter, corner);
      return corner;
    }
    // A pixel of margin for the outline's outer half.
    const QSizeF size(std::ceil(advance + 12) + 2, std::ceil(lineHeight + 6) + 2);
    blit(
        keep(key, new Sprite{picture(size, dpr, [&](QPainter& p) { box(p, QPointF(1, 1)); }), advance}).image,
        corner - QPointF(1, 1));
    return corner;
  }

  // A dot of 5 px across centred on the point.
  void dot(const QPointF& at, const QColor& colour) const {
    const QString key = keyOf(colour) + QStringLiteral("dot");
    const Sprite* kept = sprites().object(key);
    if (!kept)
      kept = &keep(key, new Sprite{picture(QSizeF(8, 8), dpr, [&](QPainter& p) {
                     p.setPen(QPen(colour, 1.2));
                     p.setBrush(colour);
                     p.drawEllipse(QRectF(1.5, 1.5, 5, 5));
                   })});
    blit(kept->image, at - QPointF(4, 4));
  }

  // The comment's circle of 20 px across with its number, centred on the point.
  void circle(const QPointF& centre, int number, const QColor& colour) const {
    const QString digits = QString::number(number);
    const QString key = keyOf(colour) + QStringLiteral("circle") + digits;
    const Sprite* kept = sprites().object(key);
    if (!kept)
      kept = &keep(key, new Sprite{picture(QSizeF(24, 24), dpr, [&](QPainter& p) {
                     p.setFont(painter.font());
                     p.setPen(QPen(Qt::white, 1.5));
                     p.setBrush(colour);
                     p.drawEllipse(QRectF(2, 2, 20, 20));
                     p.drawText(QPointF(12 - metrics.horizontalAdvance(digits) / 2,
                                        12 - lineHeight / 2 + metrics.ascent()),
                                digits);
                   })});
    blit(kept->image, centre - QPointF(12, 12));
    taken.emplace_back(centre - QPointF(10, 10), QSizeF(20, 20));
  }
};

void drawAnnotation(const Labels& labels, const Graphic3d_Camera& camera, QSize size,
                    const QJsonObject& record) {
  QPainter& painter = labels.painter;
  const QPointF a = AnnotationOverlay::project(camera, size.width(), size.height(),
                                               pointFromJson(record.value(QLatin1String("p"))));
  const QString text = record.value(QLatin1String("text")).toString();
  if (record.value(QLatin1String("kind")).toString() == QLatin1String("dim")) {
    const QPointF b = AnnotationOverlay::project(camera, size.width(), size.height(),
                                                 pointFromJson(record.value(QLatin1String("q"))));
    painter.setPen(QPen(kAnnotation, 1.4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawLine(a, b);
    labels.dot(a, kAnnotation);
    labels.dot(b, kAnnotation);
    const QPointF m = (a + b) / 2;
    labels.draw(text, kAnnotation, [&](double advance) {
      return QPointF(m.x() - 6 - advance / 2, m.y() - 10 - labels.lineHeight);
    });
    return;
  }
  const QPointF corner =
      labels.draw(text, kAnnotation, [&](double) { return QPointF(a.x() + 28, a.y() - 34); });
  painter.setPen(QPen(kAnnotation, 1.2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  painter.drawLine(a, QPointF(corner.x(), corner.y() + labels.lineHeight / 2 + 3));
  labels.dot(a, kAnnotation);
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
  painter.drawLine(a, c);
  labels.circle(c, number, colour);
  if (resolved) return;
  QString text = record.value(QLatin1String("text")).toString();
  if (text.size() > kMaxCommentChars) text = text.left(kMaxCommentChars - 1) + QChar(0x2026);
  labels.draw(text, colour, [&](double) { return QPointF(c.x() + 14, c.y() - 10); });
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
  const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const Labels labels{
      painter, metrics,
      fill,    metrics.height(),
      dpr,     look.font.key() + fill.name(QColor::HexArgb) + QString::number(dpr) + QLatin1Char('\x1e')};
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
