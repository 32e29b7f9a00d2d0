// The lowest layer of the DXF reader: the file as a list of group pairs, the
// layer table, the unit scale and views of single entities.
#pragma once

#include <QByteArray>
#include <QHash>

#include <vector>

class QString;

namespace tvk::io {

// Bounds for files from outside: beyond them the reader refuses instead of
// allocating without end.
inline constexpr qsizetype kMaxDxfBytes = qsizetype(128) * 1024 * 1024;
inline constexpr qsizetype kMaxDxfGroups = 10'000'000;

// The refusal of a file above kMaxDxfBytes.
QString dxfTooLargeText();

struct DxfGroup {
  int code = 0;
  // Of the value, counted from 1, for messages that point into the file; it
  // fits beside the code without making the pair larger.
  int line = 0;
  QByteArray value;  // trimmed
};

struct DxfLayer {
  QByteArray lineType = "CONTINUOUS";  // upper-cased
  bool hidden = false;                 // switched off or frozen
  bool notPlotted = false;
};

// One entity: its code-0 pair and everything up to the next code-0 pair.
struct DxfEntity {
  const std::vector<DxfGroup>* groups = nullptr;
  qsizetype begin = 0;
  qsizetype end = 0;

  const QByteArray& name() const { return (*groups)[begin].value; }
  // The value of the first pair with this code, or null when there is none.
  const QByteArray* value(int code) const;
  // That value as a number; an unreadable or non-finite number reads as 0.
  double number(int code, double fallback) const;
};

// An unreadable or non-finite number reads as 0.
double dxfNumber(const QByteArray& value);

// Whether the group code stands for a floating-point value (coordinates,
// radii, angles, extrusion directions).
bool isDxfRealCode(int code);

// The group pairs of one text. The values share the text's bytes (a large file
// has millions of pairs, and a heap block per value would double its size), so
// the list holds on to the text.
struct DxfGroupList {
  QByteArray text;
  std::vector<DxfGroup> groups;
};

// Splits ASCII DXF text into group pairs. False with a German message on binary
// DXF, oversized input or text without any pair.
bool readDxfGroups(const QByteArray& bytes, DxfGroupList& list, QString* error);

// Millimetres per drawing unit after the last $INSUNITS of the header; 1 without one.
double dxfUnitScale(const std::vector<DxfGroup>& groups);

// The LAYER table entries, keyed by upper-cased name; a later entry of the same name wins.
QHash<QByteArray, DxfLayer> readDxfLayers(const std::vector<DxfGroup>& groups);

// Index of the first pair after "0 SECTION / 2 ENTITIES", or -1 without that section.
qsizetype findDxfEntities(const std::vector<DxfGroup>& groups);

// The entity whose code-0 pair is the first one at or after `from`; its begin is
// groups.size() when there is none.
DxfEntity nextDxfEntity(const std::vector<DxfGroup>& groups, qsizetype from);

}  // namespace tvk::io
