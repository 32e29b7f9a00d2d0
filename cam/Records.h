// The records of 2.5D milling: the set-up shared by the operations of a part,
// the cutter, one operation, the moves and the toolpath made of them, and the
// stock and work zero derived from the machined body. Lengths are mm in the
// model's frame, feeds mm/min, the tool axis +Z.
#pragma once

#include <QString>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <cstdint>
#include <vector>

namespace tvk::cam {

struct Setup {
  // Work zero: 0 stock top, front-left corner; 1 stock top, centre; anything else the model origin.
  std::int32_t origin = 0;
  double margin = 2;             // stock allowance on the four sides and on top
  double safeHeight = 5;         // above the stock top, between passes, levels and holes
  double toolChangeHeight = 25;  // above the stock top, before a tool change and at the end
  double rapidFeed = 5000;       // only for the run-time estimate
  QString dialect = QStringLiteral("linuxcnc");
};

struct Tool {
  std::int32_t no = 1;
  std::int32_t type = 0;  // 0 end mill, 1 drill
  double d = 6;
  double feed = 800;
  double plunge = 250;  // vertical entries and every drilling stroke
  double rpm = 9000;
  double stepdown = 2;
  double stepover = 0.45;  // fraction of d
};

struct Operation {
  enum Kind : std::int32_t { FaceMill = 0, Contour = 1, Pocket = 2, Drill = 3 };

  std::int32_t kind = Contour;
  QString name;  // replaces the kind's name in the program when not empty
  Tool tool;
  std::vector<TopoDS_Face> faces;  // outline faces, pocket floors or hole faces, in the order chosen
  bool outside = true;             // contour: around the outside of the outline
  double allowance = 0;            // contour and pocket: material left on the walls
  double depth = 0;                // face milling: below the stock top; contour: below the model top
  double peck = 0;                 // drilling: 0 or less drills in one stroke
};

struct Move {
  enum Mode : std::int32_t { Rapid = 0, Feed = 1 };

  std::int32_t mode = Rapid;
  double x = 0, y = 0, z = 0;
  double feed = 0;  // 0 for a rapid
};

struct DrilledHole {
  double x = 0, y = 0;
  double zTop = 0;
  double zEnd = 0;  // lowest point reached, the through-hole allowance included
  double diameter = 0;
};

struct Toolpath {
  std::vector<Move> moves;
  bool ok = false;
  QString error;
  QString note;  // a later warning replaces an earlier one
  double cutLength = 0;
  double rapidLength = 0;
  double minutes = 0;
  std::vector<DrilledHole> holes;
};

struct StockBox {
  double xmin = 0, ymin = 0, zmin = 0, xmax = 0, ymax = 0, zmax = 0;
};

// "Bohrer ⌀6,5" for a drill, "Schaftfräser ⌀6" for any other type.
QString toolLabel(const Tool& tool);

// "Planfräsen", "Kontur", "Tasche", "Bohren"; empty for any other kind.
QString operationName(int kind);

// The body's bounding box grown by the margin on the four sides and on top;
// all zeros for an empty body.
StockBox stockBox(const TopoDS_Shape& body, const Setup& setup);

gp_Pnt zeroPoint(const StockBox& stock, int origin);

}  // namespace tvk::cam
