#include "io/DxfGroups.h"

#include <QString>

#include <cmath>
#include <cstring>

namespace tvk::io {

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A trimmed view of bytes [from, to) that shares the buffer.
QByteArray trimmedSlice(const char* data, qsizetype from, qsizetype to) {
  while (from < to && isBlank(data[from])) ++from;
  while (to > from && isBlank(data[to - 1])) --to;
  return QByteArray::fromRawData(data + from, to - from);
}

qsizetype lineEnd(const char* data, qsizetype size, qsizetype from) {
  const void* hit = std::memchr(data + from, '\n', size_t(size - from));
  return hit ? static_cast<const char*>(hit) - data : size;
}

void fail(QString* error, const QString& message) {
  if (error) *error = message;
}

}  // namespace

double dxfNumber(const QByteArray& value) {
  bool ok = false;
  const double v = value.toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0.0;
}

const QByteArray* DxfEntity::value(int code) const {
  for (qsizetype i = begin + 1; i < end; ++i) {
    if ((*groups)[i].code == code) return &(*groups)[i].value;
  }
  return nullptr;
}

bool isDxfRealCode(int code) {
  return (code >= 10 && code <= 59) || (code >= 110 && code <= 149) || (code >= 210 && code <= 239) ||
         (code >= 1010 && code <= 1059);
}

double DxfEntity::number(int code, double fallback) const {
  const QByteArray* v = value(code);
  return v ? dxfNumber(*v) : fallback;
}

QString dxfTooLargeText() {
  return QStringLiteral("Die DXF-Datei ist zu groß (über 128 MB)");
}

bool readDxfGroups(const QByteArray& bytes, DxfGroupList& list, QString* error) {
  std::vector<DxfGroup>& groups = list.groups;
  groups.clear();
  list.text.clear();
  if (bytes.startsWith("AutoCAD Binary DXF")) {
    fail(error, QStringLiteral("Binäres DXF wird nicht unterstützt – bitte als ASCII-DXF speichern"));
    return false;
  }
  if (bytes.size() > kMaxDxfBytes) {
    fail(error, dxfTooLargeText());
    return false;
  }
  list.text = bytes;  // shared, not copied
  const char* data = list.text.constData();
  const qsizetype size = list.text.size();
  // Line i holds a group code when it reads as an integer; then line i + 1 is
  // its value. Any other line is dropped, so the reader falls back into step.
  qsizetype start = 0;
  qsizetype end = lineEnd(data, size, 0);
  // The line at start, counted from 1; a file of 128 MB has fewer lines than an int holds.
  int line = 1;
  while (end < size) {
    const qsizetype nextStart = end + 1;
    const qsizetype nextEnd = lineEnd(data, size, nextStart);
    bool ok = false;
    const int code = trimmedSlice(data, start, end).toInt(&ok);
    if (!ok) {
      start = nextStart;
      end = nextEnd;
      ++line;
      continue;
    }
    if (qsizetype(groups.size()) >= kMaxDxfGroups) {
      list = {};
      fail(error, QStringLiteral("Die DXF-Datei hat zu viele Gruppen (über 10 000 000)"));
      return false;
    }
    groups.push_back({code, line + 1, trimmedSlice(data, nextStart, nextEnd)});
    line += 2;
    if (nextEnd >= size) break;
    start = nextEnd + 1;
    end = lineEnd(data, size, start);
  }
  if (groups.empty()) {
    list = {};
    fail(error, QStringLiteral("Keine DXF-Daten gefunden"));
    return false;
  }
  if (groups.size() < 2) {
    list = {};
    fail(error, QStringLiteral("Kein ENTITIES-Abschnitt"));
    return false;
  }
  return true;
}

double dxfUnitScale(const std::vector<DxfGroup>& groups) {
  int units = 0;
  for (size_t i = 0; i + 1 < groups.size(); ++i) {
    if (groups[i].code == 9 && groups[i].value == "$INSUNITS" && groups[i + 1].code == 70) {
      units = groups[i + 1].value.toInt();
    }
  }
  switch (units) {
    case 1:
      return 25.4;  // inches
    case 2:
      return 304.8;  // feet
    case 5:
      return 10.0;  // centimetres
    case 6:
      return 1000.0;  // metres
    case 8:
      return 0.0000254;  // microinches
    case 9:
      return 0.0254;  // mils
    case 13:
      return 0.001;  // micrometres
    default:
      return 1.0;  // millimetres, unitless and units without a length of their own
  }
}

QHash<QByteArray, DxfLayer> readDxfLayers(const std::vector<DxfGroup>& groups) {
  QHash<QByteArray, DxfLayer> layers;
  for (size_t i = 0; i < groups.size(); ++i) {
    if (groups[i].code != 0 || groups[i].value != "LAYER") continue;
    const DxfEntity entry = nextDxfEntity(groups, qsizetype(i));
    const QByteArray* name = entry.value(2);
    if (!name) continue;
    DxfLayer layer;
    if (const QByteArray* lineType = entry.value(6)) layer.lineType = lineType->toUpper();
    if (const QByteArray* colour = entry.value(62)) layer.hidden = colour->toInt() < 0;
    if (const QByteArray* flags = entry.value(70)) layer.hidden = layer.hidden || (flags->toInt() & 1);
    if (const QByteArray* plot = entry.value(290)) layer.notPlotted = *plot == "0";
    layers.insert(name->toUpper(), layer);
    i = size_t(entry.end) - 1;
  }
  return layers;
}

qsizetype findDxfEntities(const std::vector<DxfGroup>& groups) {
  for (size_t i = 0; i + 1 < groups.size(); ++i) {
    if (groups[i].code == 0 && groups[i].value == "SECTION" && groups[i + 1].code == 2 &&
        groups[i + 1].value == "ENTITIES") {
      return qsizetype(i) + 2;
    }
  }
  return -1;
}

DxfEntity nextDxfEntity(const std::vector<DxfGroup>& groups, qsizetype from) {
  const qsizetype count = qsizetype(groups.size());
  DxfEntity entity{&groups, from, count};
  while (entity.begin < count && groups[entity.begin].code != 0) ++entity.begin;
  entity.end = entity.begin < count ? entity.begin + 1 : count;
  while (entity.end < count && groups[entity.end].code != 0) ++entity.end;
  return entity;
}

}  // namespace tvk::io
