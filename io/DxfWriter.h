// ASCII DXF in the R12 dialect (AC1009), appended to a byte buffer. Coordinates
// are millimetres; the layers are the fixed German layer set that drawings,
// flat patterns and nesting sheets share. Writing the buffer is the caller's job.
#pragma once

#include <vector>

class QByteArray;
class QString;

namespace tvk::drawing {

// Clears the buffer and writes header, line types and layers; ends inside the
// open ENTITIES section.
void dxfHeader(QByteArray& out);
void dxfLayer(QByteArray& out, const char* name, int colour, const char* lineType);
void dxfLine(QByteArray& out, double x1, double y1, double x2, double y2, const char* layer);
void dxfCircle(QByteArray& out, double cx, double cy, double r, const char* layer);
// Counter-clockwise from startDeg to endDeg.
void dxfArc(QByteArray& out, double cx, double cy, double r, double startDeg, double endDeg,
            const char* layer);
namespace detail {
void dxfPolylineStart(QByteArray& out, const char* layer);
void dxfVertex(QByteArray& out, double x, double y, const char* layer);
void dxfPolylineEnd(QByteArray& out, const char* layer);
}  // namespace detail

// Always open; a closed outline repeats its first point. Fewer than two points
// write nothing. Any point type with members x and y will do (drawing::P2,
// sketch::Vec2), so that this layer needs none of the drawing records.
template <class Point>
void dxfPolyline(QByteArray& out, const std::vector<Point>& points, const char* layer) {
  if (points.size() < 2) return;
  detail::dxfPolylineStart(out, layer);
  for (const Point& p : points) detail::dxfVertex(out, p.x, p.y, layer);
  detail::dxfPolylineEnd(out, layer);
}
// The insertion point is the left end of the base line. Latin-1; the minus
// sign, diameter, degree, plus-minus, root, the circled modifiers and the
// ellipsis get their DXF forms (%%c, %%d, %%p, …), other characters become '?'
// and control characters blanks.
void dxfText(QByteArray& out, double x, double y, double height, const QString& text, const char* layer,
             double rotationDeg);
void dxfFooter(QByteArray& out);

}  // namespace tvk::drawing
