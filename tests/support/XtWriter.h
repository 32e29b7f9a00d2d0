// Writes Parasolid neutral binary transmit streams byte by byte, for the
// reader's tests, fuzz seeds, benchmarks and the fixture set: big-endian
// numbers, the index encoding, the three ways a record introduces its node
// type (field count 255, an edit list of the base type, a full description),
// and the text form the reader refuses.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tvk::test {

// The values of one field: reals, integers (references as decoded indices) or
// text, whichever the field's kind takes.
struct XtData {
  std::vector<double> reals;
  std::vector<std::int64_t> ints;
  std::string text;
};
XtData xtReals(std::initializer_list<double> values);
XtData xtReals(std::vector<double> values);
XtData xtInts(std::initializer_list<std::int64_t> values);
XtData xtInts(std::vector<std::int64_t> values);
XtData xtText(const std::string& text);

// A field of a described or inserted node type. count: the number of
// elements; -1 variable (written as 2 with its extra byte), -2 variable
// written as 0 (without it).
struct XtWriterField {
  std::string name;
  char kind = 'd';
  int count = 1;
};

class XtWriter {
 public:
  // Everything up to the first node record. A schema name of four or more
  // underscore-separated parts is followed by the two bytes the format skips.
  explicit XtWriter(const std::string& schemaName = "SCH_1300000_13006", const QByteArray& textHeader = {},
                    const std::string& headerText = "PARASOLID");

  // Raw pieces, for records the node writer cannot express.
  XtWriter& u8(unsigned v);
  XtWriter& u16(unsigned v);
  XtWriter& i16(int v);
  XtWriter& u32(std::uint32_t v);
  XtWriter& f64(double v);
  XtWriter& raw(const QByteArray& bytes);
  XtWriter& index(std::int64_t decoded);
  XtWriter& shortText(const std::string& text);
  XtWriter& fieldDef(const XtWriterField& field);

  // How the first record of a code introduces its type; without either the
  // record gives field count 255 (the base type unchanged). ops are the edit
  // letters ("CCDAZ"); each I or A takes the next of inserted. announced is
  // the field count written before the list (-1: the list's own result).
  void editType(int code, const std::string& ops, const std::vector<XtWriterField>& inserted = {},
                int announced = -1);
  void describeType(int code, const std::vector<XtWriterField>& fields);
  // Every type of the base schema described in full, as a stream with its
  // own schema carries it.
  void describeBaseTypes();

  // One node record; a field not given is written as zeros (references null,
  // characters '+'). A variable type's element count is that of its last
  // field's data unless variableCount is given.
  XtWriter& node(int code, int index, const std::map<std::string, XtData>& values = {},
                 std::int64_t variableCount = -1);

  // A B_CURVE with its NURBS_CURVE, vertices, multiplicities and knots; the
  // helper nodes take fresh indices.
  XtWriter& bCurve(int index, int degree, int vertexDim, bool rational, const std::vector<double>& vertices,
                   const std::vector<double>& knots, const std::vector<std::int64_t>& mults,
                   char sense = '+');
  // A B_SURFACE with its NURBS_SURF and helper nodes; vertices row by row,
  // the v index running fastest. vertexDim 0: 3, or 4 when rational.
  XtWriter& bSurface(int index, int uDegree, int vDegree, int nu, int nv, bool rational,
                     const std::vector<double>& vertices, const std::vector<double>& uKnots,
                     const std::vector<std::int64_t>& uMults, const std::vector<double>& vKnots,
                     const std::vector<std::int64_t>& vMults, char sense = '+', int vertexDim = 0);

  // An index for a helper node.
  int freshIndex() { return ++freshIndex_; }

  // The stream so far with its terminator.
  QByteArray finish() const;
  const QByteArray& bytes() const { return bytes_; }

 private:
  struct TypeEntry {
    QByteArray schemaBytes;  // written at the code's first record
    std::vector<XtWriterField> fields;
  };
  TypeEntry& typeOf(int code);

  QByteArray bytes_;
  std::map<int, TypeEntry> types_;
  std::map<int, bool> introduced_;
  // Helper nodes take indices above the two-byte range, far from the ones
  // tests choose.
  int freshIndex_ = 40000;
};

// Which of its shell's two face chains lists a face.
enum class XtChain { Face, Front, Both };

// One body of the stream with every topology node the reader walks: BODY,
// an outer void region, one region per shell, faces, loops, halfedges,
// edges, vertices and points. Geometry nodes are the caller's. An edge that
// only one face uses gets a second halfedge in no loop, as laminar edges of
// sheets have, so that both its ends are known.
class XtBodyWriter {
 public:
  explicit XtBodyWriter(XtWriter& w) : w_(w) {}
  // A VERTEX with its POINT.
  int vertex(double x, double y, double z);
  // An EDGE on the curve node (0: none) from vertex to vertex (0: a ring
  // edge without vertices). The curve's direction runs from `from` to `to`.
  int edge(int curve, int from, int to);
  // A face on the surface node; each loop lists its edges in order with the
  // direction in which the loop runs along them.
  int face(int surface, char sense, const std::vector<std::vector<std::pair<int, bool>>>& loops);
  // Faces made after this go into a new shell, in a new region of this kind;
  // before the first call faces go into one shell of a region of kind S.
  void newShell(char regionKind);
  // The chains of its shell that list the face (the face chain unless told).
  void listIn(int face, XtChain chain);
  // The halfedge of edge in face carries this curve (an SP_CURVE) itself.
  void halfCurve(int edge, int face, int curve);
  // Writes the nodes; returns the BODY's index.
  int finish(int bodyType = 1);

 private:
  struct Edge {
    int index, curve, from, to;
    std::vector<int> halves;
  };
  struct Half {
    int index, edge, loop, vertex;
    bool forward;
    int next, previous;
    int curve = 0;
  };
  struct Face {
    int index, surface;
    char sense;
    std::vector<int> loops;
    std::size_t shell = 0;
    XtChain chain = XtChain::Face;
  };
  XtWriter& w_;
  std::map<int, Edge> edges_;
  std::vector<Face> faces_;
  std::vector<char> shellKinds_{'S'};
  std::map<int, std::vector<int>> loops_;  // loop index: its halfedges in order
  std::map<int, int> loopFace_;
  std::map<int, Half> halves_;
};

// What a box may get wrong on purpose.
struct XtBoxFaults {
  int peSurfFaces = 0;     // this many of its faces lie on a PE_SURF
  double cornerShift = 0;  // the first corner's point lies this far below its two lines
  // The bottom's edges have no curve; their halfedges in the bottom face carry
  // an SP_CURVE on its plane.
  bool bottomOnSpCurves = false;
  // Every face has edges of its own along the box's edges, as faces that were
  // never sewn: each edge of the box is there twice, once for each face.
  bool ownEdges = false;
};

// A box between the two corners (plane faces, line edges), and a cylinder
// about the z axis through the centre whose circular edges have no vertices.
// topBump: the top is a bicubic B-spline patch (its four edges cubic
// B-curves) whose four inner control points rise this far above the top
// (0: a plane); the patch adds the top's area x topBump / 4 to the volume.
int writeXtBox(XtWriter& w, double x0, double y0, double z0, double x1, double y1, double z1,
               const XtBoxFaults& faults = {}, double topBump = 0);
// The box's six faces into a body being written, for bodies of several shells;
// returns the FACE indices.
std::vector<int> addXtBoxFaces(XtBodyWriter& body, XtWriter& w, double x0, double y0, double z0, double x1,
                               double y1, double z1, const XtBoxFaults& faults = {}, double topBump = 0);
// A sheet body of one bicubic B_SURFACE face (poles: 4 x 4 points row by row,
// the v index running fastest) bounded by the four B_CURVEs of its border.
int writeXtBSplineSheet(XtWriter& w, const std::vector<double>& poles);
// The poles of the fixture set's sheet: a wavy patch over 30 x 32 mm.
std::vector<double> xtSheetPoles();
int writeXtCylinder(XtWriter& w, double cx, double cy, double z0, double radius, double height);

// A stream of records of a type it describes itself (nine empty fields and
// nine one-byte numbers) that decode into about 80 times their bytes: within
// the parser's bound, beyond the reader's memory budget when the stream is
// large or the process's address space small.
QByteArray xtBloatedStream(int records);

// A transmit file in the text form, which the reader refuses.
QByteArray xtTextTransmitFile();

// One node of each geometry kind the reader builds, each in its own place
// along x (3 units apart), with the nodes they refer to.
struct XtSample {
  int index;
  const char* label;
  bool surface;  // else a curve
};
std::vector<XtSample> writeXtGeometrySamples(XtWriter& w);

// The fixture set: file name and bytes. A box of 20 x 30 x 40 mm, a cylinder
// of radius 10 mm and height 25 mm, two boxes as two bodies, a self-referencing
// offset surface, a chain of 1000 offsets, a count beyond the format's bound,
// the box with a B-spline top (bump 8 mm: 25 200 mm³), the B-spline sheet;
// the geometry samples
// plain, behind a text header, with edit lists, with a schema the stream
// describes itself, and a transmit file in the text form.
std::vector<std::pair<QString, QByteArray>> xtFixtureSet();

}  // namespace tvk::test
