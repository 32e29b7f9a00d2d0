#include "drawing/SheetSink.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>
#include <vector>

#include "drawing/Sheet.h"
#include "io/DxfWriter.h"

namespace tvk::drawing {

void SheetSink::image(const QRectF&, const QImage&) {}

namespace {

// Below this a text is unreadable and costs font work for nothing.
constexpr double kSmallestText = 1.2;
// A sheet from a file may ask for any text height; beyond this no glyph cache
// or font engine should be asked for a size, and nothing on paper is that big.
constexpr double kLargestText = 4000;

class PainterSink : public SheetSink {
 public:
  PainterSink(QPainter* painter, const QTransform& transform) : painter_(painter), transform_(transform) {}

  void line(QPointF a, QPointF b, double width) override {
    painter_->setPen(pen(width));
    painter_->drawLine(a, b);
  }

  void polyline(const QPolygonF& points, double width) override {
    painter_->setPen(pen(width));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawPolyline(points);
  }

  void circle(QPointF centre, double radius, double width) override {
    painter_->setPen(pen(width));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawEllipse(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius));
  }

  void polygon(const QPolygonF& points) override {
    painter_->setPen(Qt::NoPen);
    painter_->setBrush(QBrush(colour, Qt::SolidPattern));
    painter_->drawPolygon(points, Qt::OddEvenFill);
    painter_->setBrush(Qt::NoBrush);
  }

  void text(QPointF at, double height, const QString& text, int alignment, bool bold,
            const QColor& textColour) override {
    const double px = std::hypot(transform_.m11(), transform_.m12()) * height;
    if (!(px >= kSmallestText) || px > kLargestText) return;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    drawUprightText(painter_, transform_.map(at), px, font, text, alignment,
                    textColour.isValid() ? textColour : colour);
  }

  void image(const QRectF& rect, const QImage& image) override {
    if (image.isNull()) return;
    const QRectF r = transform_.mapRect(rect).normalized();
    const QSize target(int(std::lround(r.width())), int(std::lround(r.height())));
    // An absurd transform must not scale a picture past any device.
    if (!r.isValid() || target.width() > 1 << 15 || target.height() > 1 << 15) return;
    const QSize size = image.size().scaled(target, Qt::KeepAspectRatio);
    const QRectF destination(r.x(), r.y() + r.height() / 2 - size.height() / 2.0, size.width(),
                             size.height());
    painter_->save();
    painter_->resetTransform();
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_->drawImage(destination, image);
    painter_->restore();
  }

 private:
  // Millimetres: the painter's world transform scales the width with the zoom.
  QPen pen(double width) const {
    return QPen(QBrush(colour, Qt::SolidPattern), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
  }

  QPainter* painter_;
  QTransform transform_;
};

// Layers carry the colour in a DXF file: colour, bold and text colours of the
// callers have no place in it.
class DxfSink : public SheetSink {
 public:
  explicit DxfSink(QByteArray& buffer) : buffer_(&buffer) {}

  void line(QPointF a, QPointF b, double width) override {
    dxfLine(*buffer_, a.x(), a.y(), b.x(), b.y(), layer(width));
  }

  void polyline(const QPolygonF& points, double width) override {
    std::vector<P2> copy;
    copy.reserve(std::size_t(points.size()));
    for (const QPointF& p : points) copy.push_back({p.x(), p.y()});
    dxfPolyline(*buffer_, copy, layer(width));
  }

  void circle(QPointF centre, double radius, double width) override {
    dxfCircle(*buffer_, centre.x(), centre.y(), radius, layer(width));
  }

  // R12 has no fill; the closed outline stands for the area.
  void polygon(const QPolygonF& points) override {
    QPolygonF closed = points;
    if (!closed.isEmpty()) closed.append(closed.first());
    polyline(closed, 0.25);
  }

  // Without font metrics the box is estimated: 0.6 of the height per code
  // unit wide and the full height tall.
  void text(QPointF at, double height, const QString& text, int alignment, bool, const QColor&) override {
    const double w = double(text.size()) * height * 0.6;
    double x = at.x();
    if (alignment & Qt::AlignHCenter)
      x -= w / 2;
    else if (alignment & Qt::AlignRight)
      x -= w;
    double y = at.y();
    if (alignment & Qt::AlignVCenter)
      y -= height / 2;
    else if (alignment & Qt::AlignTop)
      y -= height;
    dxfText(*buffer_, x, y, height, text, "TEXT", 0);
  }

 private:
  static const char* layer(double width) { return width >= 0.45 ? "RAHMEN" : "BEMASSUNG"; }

  QByteArray* buffer_;
};

}  // namespace

std::unique_ptr<SheetSink> makePainterSink(QPainter* painter, const QTransform& transform) {
  return std::make_unique<PainterSink>(painter, transform);
}

std::unique_ptr<SheetSink> makeDxfSink(QByteArray& buffer) {
  return std::make_unique<DxfSink>(buffer);
}

void drawUprightText(QPainter* painter, QPointF p, double px, const QFont& font, const QString& text,
                     int alignment, const QColor& colour) {
  if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return;
  QFont drawn = font;
  drawn.setPixelSize(std::max(1, int(std::lround(px))));
  const QFontMetricsF metrics(drawn, painter->device());
  QFont reference = font;
  reference.setPixelSize(100);
  const double wanted = QFontMetricsF(reference).horizontalAdvance(text) * px / 100;
  const double actual = metrics.horizontalAdvance(text);
  const double k = actual > wanted && wanted > 0 ? wanted / actual : 1.0;
  painter->save();
  painter->resetTransform();
  painter->translate(p);
  painter->scale(k, k);
  painter->setFont(drawn);
  painter->setPen(QPen(colour));
  painter->drawText(alignedTextOffset(metrics, text, alignment), text);
  painter->restore();
}

QPointF alignedTextOffset(const QFontMetricsF& metrics, const QString& text, int alignment) {
  const double w = metrics.horizontalAdvance(text);
  double dx = 0;
  if (alignment & Qt::AlignHCenter)
    dx = -w / 2;
  else if (alignment & Qt::AlignRight)
    dx = -w;
  double dy = -metrics.descent();
  if (alignment & Qt::AlignVCenter)
    dy = (metrics.ascent() - metrics.descent()) / 2;
  else if (alignment & Qt::AlignTop)
    dy = metrics.ascent();
  return {dx, dy};
}

QString titleValue(const std::map<QString, QString>& title, const QString& key) {
  const auto it = title.find(key);
  return it == title.end() ? QString() : it->second;
}

QString elideChars(const QString& text, int n) {
  if (text.size() <= n) return text;
  return text.left(std::max(0, n - 1)) + QChar(0x2026);
}

}  // namespace tvk::drawing
