#include "io/DxfWriter.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

namespace tvk::drawing {

namespace {

// One group pair; every line ends in a bare line feed, as R12 readers on all
// platforms accept it and files compare byte for byte.
void pair(QByteArray& out, int code, const char* value) {
  out += QByteArray::number(code);
  out += '\n';
  out += value ? value : "";
  out += '\n';
}

void pair(QByteArray& out, int code, const QByteArray& value) {
  out += QByteArray::number(code);
  out += '\n';
  out += value;
  out += '\n';
}

void pairs(QByteArray& out, std::initializer_list<std::pair<int, const char*>> list) {
  for (const auto& [code, value] : list) pair(out, code, value);
}

void pair(QByteArray& out, int code, double value) {
  pair(out, code, QByteArray::number(value, 'f', 6));
}

void point(QByteArray& out, double x, double y) {
  pair(out, 10, x);
  pair(out, 20, y);
  pair(out, 30, "0.0");
}

// A group value is one line: a control character inside it would shift every
// later pair, so each becomes a blank. Dimension texts carry a few signs beyond
// Latin-1 that R12 readers know by their control codes or plain stand-ins; a
// lost minus sign would turn a deviation around, so those are mapped first.
QByteArray latin1Line(const QString& text) {
  static const std::pair<char32_t, const char*> kForms[] = {
      {U'\u2212', "-"},   {U'\u2300', "%%c"}, {U'\u00B0', "%%d"}, {U'\u00B1', "%%p"}, {U'\u221A', "V"},
      {U'\u24C2', "(M)"}, {U'\u24C1', "(L)"}, {U'\u24BA', "(E)"}, {U'\u24C5', "(P)"}, {U'\u2026', "..."},
  };
  QByteArray bytes;
  bytes.reserve(text.size());
  for (char32_t c : text.toUcs4()) {
    const auto form =
        std::find_if(std::begin(kForms), std::end(kForms), [c](const auto& f) { return f.first == c; });
    if (form != std::end(kForms))
      bytes += form->second;
    else if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
      bytes += ' ';
    else
      bytes += c <= 0xFF ? char(c) : '?';
  }
  return bytes;
}

void lineType(QByteArray& out, const char* name, const char* description, int dashes, const char* total,
              std::initializer_list<const char*> pattern) {
  pair(out, 0, "LTYPE");
  pair(out, 2, name);
  pair(out, 70, "0");
  pair(out, 3, description);
  pair(out, 72, "65");
  pair(out, 73, QByteArray::number(dashes));
  pair(out, 40, total);
  for (const char* element : pattern) pair(out, 49, element);
}

}  // namespace

void dxfHeader(QByteArray& out) {
  out.clear();
  // $INSUNITS 4: millimetres.
  pairs(out, {{0, "SECTION"},
              {2, "HEADER"},
              {9, "$ACADVER"},
              {1, "AC1009"},
              {9, "$INSUNITS"},
              {70, "4"},
              {0, "ENDSEC"}});
  pairs(out, {{0, "SECTION"}, {2, "TABLES"}, {0, "TABLE"}, {2, "LTYPE"}, {70, "3"}});
  lineType(out, "CONTINUOUS", "Durchgehend", 0, "0.0", {});
  lineType(out, "HIDDEN", "Strichlinie", 2, "4.5", {"3.0", "-1.5"});
  lineType(out, "CENTER", "Strichpunkt", 4, "20.0", {"12.0", "-3.0", "2.0", "-3.0"});
  pairs(out, {{0, "ENDTAB"}, {0, "TABLE"}, {2, "LAYER"}, {70, "8"}});
  dxfLayer(out, "SICHTBAR", 7, "CONTINUOUS");
  dxfLayer(out, "VERDECKT", 8, "HIDDEN");
  dxfLayer(out, "MITTELLINIEN", 1, "CENTER");
  dxfLayer(out, "BEMASSUNG", 3, "CONTINUOUS");
  dxfLayer(out, "RAHMEN", 7, "CONTINUOUS");
  dxfLayer(out, "TEXT", 7, "CONTINUOUS");
  dxfLayer(out, "GEWINDE", 4, "CONTINUOUS");
  dxfLayer(out, "SCHRAFFUR", 9, "CONTINUOUS");
  pairs(out, {{0, "ENDTAB"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
}

void dxfLayer(QByteArray& out, const char* name, int colour, const char* lineType) {
  pair(out, 0, "LAYER");
  pair(out, 2, name);
  pair(out, 70, "0");
  pair(out, 62, QByteArray::number(colour));
  pair(out, 6, lineType);
}

void dxfLine(QByteArray& out, double x1, double y1, double x2, double y2, const char* layer) {
  pair(out, 0, "LINE");
  pair(out, 8, layer);
  point(out, x1, y1);
  pair(out, 11, x2);
  pair(out, 21, y2);
  pair(out, 31, "0.0");
}

void dxfCircle(QByteArray& out, double cx, double cy, double r, const char* layer) {
  pair(out, 0, "CIRCLE");
  pair(out, 8, layer);
  point(out, cx, cy);
  pair(out, 40, r);
}

void dxfArc(QByteArray& out, double cx, double cy, double r, double startDeg, double endDeg,
            const char* layer) {
  pair(out, 0, "ARC");
  pair(out, 8, layer);
  point(out, cx, cy);
  pair(out, 40, r);
  pair(out, 50, startDeg);
  pair(out, 51, endDeg);
}

namespace detail {

void dxfPolylineStart(QByteArray& out, const char* layer) {
  pair(out, 0, "POLYLINE");
  pair(out, 8, layer);
  pair(out, 66, "1");
  pair(out, 70, "0");
}

void dxfVertex(QByteArray& out, double x, double y, const char* layer) {
  pair(out, 0, "VERTEX");
  pair(out, 8, layer);
  point(out, x, y);
}

void dxfPolylineEnd(QByteArray& out, const char* layer) {
  pair(out, 0, "SEQEND");
  pair(out, 8, layer);
}

}  // namespace detail

void dxfText(QByteArray& out, double x, double y, double height, const QString& text, const char* layer,
             double rotationDeg) {
  pair(out, 0, "TEXT");
  pair(out, 8, layer);
  point(out, x, y);
  pair(out, 40, height);
  pair(out, 1, latin1Line(text));
  pair(out, 50, rotationDeg);
}

void dxfFooter(QByteArray& out) {
  pairs(out, {{0, "ENDSEC"}, {0, "EOF"}});
}

}  // namespace tvk::drawing
