// Parasolid transmit streams in the neutral binary encoding: the byte format,
// the built-in base schema (version 13006), schemas the stream describes
// itself, and the typed node table the geometry and topology builders read.
// Streams come from outside: every count is checked against the bytes that
// are actually there before memory is taken for it.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <Geom_Surface.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tvk::io {

// Every failure of the parse and of the builders; the text is German and is
// shown to the user as the reason a stream or a face could not be read.
class XtError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Read cursor over the input; every read checks that its bytes are there.
struct XtReader {
  const QByteArray& data;
  std::int64_t pos = 0;

  void need(std::int64_t n) const;
  std::int64_t remaining() const { return data.size() - pos; }
  unsigned readU8();
  int peekU8() const;
  int readI16();
  unsigned readU16();
  std::int32_t readI32();
  std::uint32_t readU32();
  double readF64();
  std::string readText(std::int64_t n);
  // A one-byte length, then that many bytes.
  std::string readShortText() { return readText(readU8()); }
  std::int64_t readIndex();
};

struct XtFieldDef {
  std::string name;
  char kind = 'd';
  int count = 1;  // -1: variable, the element count comes from the node record
};

struct XtNodeType {
  std::vector<XtFieldDef> fields;
  std::unordered_map<std::string, int> fieldIndex;
  bool variable = false;

  void finish();
};

// Exactly one member is filled, chosen by the field's kind.
struct XtValue {
  std::vector<double> reals;
  std::vector<std::int64_t> ints;  // numbers and decoded node references
  std::string text;
};

struct XtNode {
  int type = 0;
  int index = 0;
  const XtNodeType* nodeType = nullptr;
  std::vector<XtValue> values;

  const XtValue* field(const char* name) const;
};

struct XtStream {
  std::unordered_map<int, XtNode> nodes;
  std::unordered_map<int, std::unique_ptr<XtNodeType>> types;
  std::string schemaName;

  const XtNode* follow(const XtNode* node, const char* name, int i = 0) const;
};

// The state of one import, shared by every builder of its faces.
struct XtBuildContext {
  const XtStream* stream = nullptr;
  QStringList notes;
  int failedFaces = 0;
  int attemptedFaces = 0;
  std::map<std::string, int> skipReasons;
  std::unordered_map<int, TopoDS_Vertex> vertexCache;
  std::unordered_map<int, TopoDS_Edge> edgeCache;
  std::unordered_map<int, Handle(Geom_Surface)> surfaceCache;
  // Geometry nodes whose build is under way, innermost last: a node met again
  // among them refers to itself, and the list's length bounds the nesting.
  std::vector<int> building;

  // Each text once, in the order first met.
  void addNote(const QString& text);
};

// Offset, swept, spun, trimmed, surface-parameter and blend nodes build the
// nodes they refer to; deeper nesting than this fails the face.
inline constexpr int kXtMaxGeometryDepth = 64;

// The decoded node table may take this many times the input's size (plus a
// fixed allowance) before the stream counts as damaged: a sound stream's
// records decode to at most about 50 times their bytes.
inline constexpr std::int64_t kXtNodeMemoryFactor = 96;
inline constexpr std::int64_t kXtNodeMemoryAllowance = 16 * 1024 * 1024;

XtStream parseXtStream(const QByteArray& data);
XtFieldDef readXtFieldDef(XtReader& reader);
std::vector<const XtNode*> xtChain(const XtBuildContext& context, const XtNode* start, const char* name);
const std::map<int, const char*>& xtNodeTypeNames();
const std::unordered_map<int, XtNodeType>& xtBaseSchema();

}  // namespace tvk::io
