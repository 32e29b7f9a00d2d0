// The records of a 2D drawing: sheets with their views, dimensions, notes and
// dimensioning style. Plain values; records refer to each other by id.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace tvk::drawing {

// A point or vector in millimetres.
struct P2 {
  double x = 0;
  double y = 0;
};

// The integer fields below keep values outside these lists as they are.
enum DimKind { DimHorizontal = 0, DimVertical = 1, DimAligned = 2, DimDiameter = 3, DimRadius = 4, DimAngle = 5 };
enum ToleranceMode { TolNone = 0, TolSymmetric = 1, TolDeviations = 2, TolFit = 3, TolLimits = 4 };
enum NoteKind { NoteText = 0, NoteSurface = 1, NoteGdt = 2, NoteDatum = 3, NoteBalloon = 4 };
enum SurfaceProcess { SurfaceAny = 0, SurfaceRemoval = 1, SurfaceNoRemoval = 2 };
enum ViewType {
  ViewFront = 0,
  ViewTop = 1,
  ViewBottom = 2,
  ViewLeft = 3,
  ViewRight = 4,
  ViewBack = 5,
  ViewIso = 6,
};

struct Style {
  double textHeight = 3.5;
  int decimals = -1;  // -1: up to three, trailing zeros removed
  double arrow = 3.0;
};

struct View {
  int id = 0;
  int type = ViewFront;
  double x = 0;  // sheet position of the projection's bounding-box centre
  double y = 0;
  bool hidden = true;
  bool center = true;
  QString label;
  double mul = 1.0;  // multiplier of the sheet scale
  bool section = false;
  int detailOf = 0;  // parent view of a detail view, 0 otherwise
  P2 detailC;        // in the parent view's coordinates
  double detailR = 0;
  QString letter;
  bool hasBreakout = false;
  double breakout[4] = {0, 0, 0, 0};  // two opposite corners x1, y1, x2, y2
  double explode = 0;

  bool isDetail() const { return detailOf != 0 && detailR > 0; }
};

struct Dim {
  int id = 0;
  int view = 0;
  int kind = DimHorizontal;
  P2 a;
  P2 b;  // for diameters and radii b.x is the radius
  P2 c;  // angle dimensions only: the second line and the placement point
  P2 d;
  P2 at;
  double offset = 10.0;
  double leader = 45.0;  // degrees
  // Linear dimensions: sheet mm the text stands moved along its dimension
  // line from its usual place, to keep it off lines and texts it would lie on.
  double textShift = 0;
  QString text;    // override of the measured value
  QString prefix;  // empty: automatic; "-": none
  QString suffix;
  int tol = TolNone;
  double upper = 0;
  double lower = 0;
  QString fit;
  bool fitDev = true;
  bool pitch = false;
  int decimals = -1;  // -1: the sheet style's
  bool reference = false;
  bool inspection = false;

  // Model millimetres, or degrees for an angle; independent of the scale.
  double measured() const;
  // An angle's vertex and the unit legs that bound the angle `at` lies in;
  // false for a degenerate line or parallel lines, which writes nothing.
  bool angleLegs(P2* vertex, P2* leg1, P2* leg2) const;
};

struct Note {
  int id = 0;
  int view = 0;  // 0: attached to the sheet
  int kind = NoteText;
  P2 anchor;
  P2 pos;  // for a surface symbol the unit normal towards the symbol's side
  QString text;
  int process = SurfaceAny;
  int symbol = 0;  // GD&T characteristic 0..13
  QString value;
  bool dia = false;
  QString modifier;
  QStringList datums;
};

struct Sheet {
  QString name;  // empty: the tab shows "Blatt %1"
  QString format = QStringLiteral("A3");
  double scale = 1.0;
  QStringList titleKeys = defaultTitleKeys();
  std::map<QString, QString> title;
  std::vector<View> views;
  std::vector<Dim> dims;
  std::vector<Note> notes;
  Style style;
  double autoOffset = 10.0;
  double autoSpacing = 7.0;
  int next = 1;  // next free id for views, dimensions and notes alike
  bool bom = false;
  bool inspection = false;

  static QStringList defaultTitleKeys();
};

// Paper width and height in mm (landscape); unknown formats are A3.
std::pair<double, double> sheetSize(const Sheet& sheet);

// Standard drawing scales, largest first.
const std::vector<double>& standardScales();

// The largest standard scale at which an extent fits the available space.
double fitScale(double width, double height, double availableWidth, double availableHeight);

// "2:1", "1:1", "1:2", …
QString scaleText(double scale);

QJsonObject sheetToJson(const Sheet& sheet);
Sheet sheetFromJson(const QJsonObject& object);
P2 readP2(const QJsonObject& object, const char* key);

}  // namespace tvk::drawing
