// The record model of ACIS/ShapeManager binary data (SAB, and the ".smb"
// entries of Fusion archives): tagged values cut into typed records, and the
// state the geometry builders of one blob share.
#pragma once

#include <QByteArrayView>
#include <QStringList>

#include <Geom_Curve.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace tvk::io {

// Every format error of a blob; what() is the German message.
class SabError : public std::runtime_error {
 public:
  explicit SabError(const char* message) : std::runtime_error(message) {}
  explicit SabError(const std::string& message) : std::runtime_error(message) {}
};

// One decoded tag. Fields the tag does not fill stay zero or empty.
struct SabValue {
  enum class Kind : std::uint8_t {
    Integer = 0,
    Double = 1,
    String = 2,
    True = 3,
    False = 4,
    Pointer = 5,
    TypeName = 6,
    TypeNamePart = 7,
    SubtypeBegin = 8,
    SubtypeEnd = 9,
    RecordEnd = 10,
    Position = 11,
    Direction = 12,
    Enum = 13,
    Pair = 14,
  };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  double d[3] = {0.0, 0.0, 0.0};
  std::string text;
};

struct SabRecord {
  std::int64_t index = 0;
  std::string type;
  std::vector<SabValue> values;
};

// The parse state of one blob. The data is not copied: it must outlive the stream.
struct SabStream {
  QByteArrayView data;
  std::int64_t position = 0;
  int intWidth = 4;
  std::vector<SabRecord> records;
  double scale = 1.0;
};

// Hands out a record's values in order, from where the reader's fields begin.
struct SabFieldCursor {
  const SabRecord* record = nullptr;
  int index = 0;

  const SabValue& next();
};

// One per blob, shared by the builders of all its bodies, so that geometry
// several faces or bodies use is built once and shared as one entity; the
// body driver keeps edges and vertices to one body.
struct SabContext {
  // Indexes the stream's records, which must outlive the context.
  explicit SabContext(const SabStream& stream);

  const SabRecord* resolve(const SabValue& value) const;

  QStringList skipped;
  int rebuiltFaces = 0;
  int skippedFaces = 0;
  int totalFaces = 0;
  // The header's length unit: model units to millimetres.
  double scale = 1.0;
  std::unordered_map<std::int64_t, const SabRecord*> recordsByIndex;
  std::unordered_map<const SabRecord*, Handle(Geom_Curve)> curves;
  std::unordered_map<const SabRecord*, TopoDS_Vertex> vertices;
  std::unordered_map<const SabRecord*, TopoDS_Edge> edges;
};

// One-byte tags decode into value records many times their size. The decoded
// records of a blob (values, records and texts as counted by sabRecordBytes)
// stay within this multiple of the blob's size plus kSabRecordAllowance;
// beyond it parsing fails with "SAB-Daten zu umfangreich".
inline constexpr std::int64_t kSabRecordMemoryFactor = 32;
inline constexpr std::int64_t kSabRecordAllowance = 1 << 20;

SabValue readSabTag(SabStream& stream);
std::string readSabString(SabStream& stream, int lengthBytes);

// Reads the magic, the header with the length unit, and every record up to an
// end marker or the end of the data into the stream. Throws SabError.
void parseSab(SabStream& stream);

void addSkipMessage(QStringList& list, const QString& text);

}  // namespace tvk::io
