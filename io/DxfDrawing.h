// The 2D geometry of an ASCII DXF file, in millimetres, ready to go into a sketch.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "sketch/Vec2.h"

namespace tvk::sketch {
class Sketch;
}

namespace tvk::io {

// No drawing holds more sampled curve points than this; a file that would give
// more is refused at once, before any point is sampled. Each point becomes a
// point of the sketch that the editor solves and draws: a spline of 10 000
// control points (80 001 points) took half a minute and 800 MB to appear, one
// of 40 000 did not appear in two minutes.
inline constexpr qsizetype kMaxDxfCurvePoints = 50'000;

struct DxfLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool construction = false;
};

struct DxfCircle {
  double cx = 0, cy = 0, r = 0;
  bool construction = false;
};

// Counter-clockwise from startDeg to endDeg.
struct DxfArc {
  double cx = 0, cy = 0, r = 0, startDeg = 0, endDeg = 0;
  bool construction = false;
};

// A full ellipse: centre, end of the major axis relative to it, minor-to-major ratio.
struct DxfEllipse {
  double cx = 0, cy = 0, majorX = 0, majorY = 0, ratio = 1;
  bool construction = false;
};

// A sampled spline or partial ellipse.
struct DxfPolyline {
  std::vector<sketch::Vec2> points;
  bool closed = false;
  bool construction = false;
};

struct DxfDrawing {
  std::vector<DxfLine> lines;
  std::vector<DxfCircle> circles;
  std::vector<DxfArc> arcs;
  std::vector<DxfEllipse> ellipses;
  std::vector<DxfPolyline> polylines;
  std::vector<sketch::Vec2> points;
  double scale = 1;      // millimetres per drawing unit, from $INSUNITS
  int skipped = 0;       // entities of kinds that are not read (texts, dimensions, inserts …)
  int hidden = 0;        // entities on layers that are off or frozen
  int construction = 0;  // entities taken as construction geometry

  bool isEmpty() const;

  // Adds the geometry, moved by (dx, dy), to the sketch; shared end points become
  // shared sketch points. Returns the number of entities added.
  int addToSketch(sketch::Sketch& sketch, double dx, double dy) const;

  // Lines and arcs of a polyline whose segment i bulges by bulges[i] (the tangent
  // of a quarter of the included angle; positive is counter-clockwise).
  void addBulgePolyline(const std::vector<sketch::Vec2>& points, const std::vector<double>& bulges,
                        bool closed, bool construction);
};

// Parse ASCII DXF into the drawing. On failure the drawing is left as it was
// and error (if given) receives a German message.
bool readDxf(const QByteArray& bytes, DxfDrawing* drawing, QString* error);
bool readDxfFile(const QString& path, DxfDrawing* drawing, QString* error);

}  // namespace tvk::io
