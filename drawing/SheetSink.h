// The one output that title block, parts list and annotations of a sheet are
// drawn against: a few operations in sheet millimetres (origin at the paper's
// lower left corner, y up). The painter sink serves screen, PDF, SVG and PNG,
// the DXF sink the DXF export; only a sink knows how millimetres become device
// units.
#pragma once

#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <map>
#include <memory>

class QByteArray;
class QFont;
class QFontMetricsF;
class QImage;
class QPainter;
class QTransform;

namespace tvk::drawing {

class SheetSink {
 public:
  virtual ~SheetSink() = default;

  // Lines, polylines, circles, filled polygons and texts without a colour of
  // their own use it. Whoever changes it restores it.
  QColor colour = Qt::black;

  virtual void line(QPointF a, QPointF b, double width) = 0;
  virtual void polyline(const QPolygonF& points, double width) = 0;
  virtual void circle(QPointF centre, double radius, double width) = 0;
  // Filled in colour, without an outline.
  virtual void polygon(const QPolygonF& points) = 0;
  // One line of text; alignment (Qt::Alignment flags) says which point of the
  // text box lies at `at`. An invalid textColour means colour.
  virtual void text(QPointF at, double height, const QString& text, int alignment, bool bold,
                    const QColor& textColour) = 0;
  // Fitted into the rectangle without distortion; some outputs have no pictures.
  virtual void image(const QRectF& rect, const QImage& image);
};

// The painter's world transform must equal `transform` while lines and areas
// are drawn; texts and images are placed through the transform and drawn
// upright, never mirrored by its y flip. The painter stays the caller's.
std::unique_ptr<SheetSink> makePainterSink(QPainter* painter, const QTransform& transform);
// Appends entities to a DXF text whose header the caller wrote and whose
// footer the caller writes afterwards.
std::unique_ptr<SheetSink> makeDxfSink(QByteArray& buffer);

// Where a text's base line starts relative to the point it is aligned to, in
// device pixels (y down): the alignment says which point of the text box lies
// there; without AlignTop or AlignVCenter the descenders end at the point.
QPointF alignedTextOffset(const QFontMetricsF& metrics, const QString& text, int alignment);

// One line of text drawn upright at the device point p, its letters px
// device pixels high, aligned as alignedTextOffset says. A screen draws whole
// pixel sizes and rounds every letter's advance, which makes a small text up
// to a tenth wider than at exactly px, where the layouts of the sheet measure
// it (a title fitted into its cell ran past the title block on screen only):
// such a text is drawn scaled down to that width.
void drawUprightText(QPainter* painter, QPointF p, double px, const QFont& font, const QString& text,
                     int alignment, const QColor& colour);

// The value under the key (exact match), empty when there is none.
QString titleValue(const std::map<QString, QString>& title, const QString& key);
// At most n UTF-16 code units: a longer text keeps n − 1 and ends in "…".
QString elideChars(const QString& text, int n);

}  // namespace tvk::drawing
