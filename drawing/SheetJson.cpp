// The JSON form of a drawing sheet inside the part file. The writer leaves out
// what the reader would default anyway; the reader accepts any subset of keys
// and takes the default for every value of the wrong type.
#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/Sheet.h"

namespace tvk::drawing {

namespace {

QString str(const QJsonObject& o, const char* key, const QString& def = QString()) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : def;
}

// A value that is no finite number would be written back as null.
double finite(const QJsonValue& v, double def) {
  return v.isDouble() && std::isfinite(v.toDouble()) ? v.toDouble() : def;
}

double num(const QJsonObject& o, const char* key, double def) { return finite(o.value(QLatin1String(key)), def); }

int integer(const QJsonObject& o, const char* key, int def) {
  const QJsonValue v = o.value(QLatin1String(key));
  if (!v.isDouble()) return def;
  const double d = v.toDouble();
  if (d != std::floor(d) || d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())
    return def;
  return int(d);
}

bool flag(const QJsonObject& o, const char* key, bool def) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isBool() ? v.toBool() : def;
}

QJsonArray point(P2 p) { return QJsonArray{p.x, p.y}; }

QJsonObject viewToJson(const View& v) {
  QJsonObject o{{QStringLiteral("id"), v.id},         {QStringLiteral("type"), v.type},
                {QStringLiteral("x"), v.x},           {QStringLiteral("y"), v.y},
                {QStringLiteral("hidden"), v.hidden}, {QStringLiteral("center"), v.center},
                {QStringLiteral("label"), v.label},   {QStringLiteral("mul"), v.mul},
                {QStringLiteral("section"), v.section}};
  if (v.isDetail()) {
    o.insert(QStringLiteral("detailOf"), v.detailOf);
    o.insert(QStringLiteral("detailC"), point(v.detailC));
    o.insert(QStringLiteral("detailR"), v.detailR);
  }
  if (!v.letter.isEmpty()) o.insert(QStringLiteral("letter"), v.letter);
  if (v.hasBreakout)
    o.insert(QStringLiteral("breakout"), QJsonArray{v.breakout[0], v.breakout[1], v.breakout[2], v.breakout[3]});
  if (v.explode > 0) o.insert(QStringLiteral("explode"), v.explode);
  return o;
}

View viewFromJson(const QJsonObject& o) {
  View v;
  v.id = integer(o, "id", 0);
  v.type = integer(o, "type", 0);
  v.x = num(o, "x", 0);
  v.y = num(o, "y", 0);
  v.hidden = flag(o, "hidden", true);
  v.center = flag(o, "center", true);
  v.label = str(o, "label");
  v.mul = num(o, "mul", 1);
  v.section = flag(o, "section", false);
  v.detailOf = integer(o, "detailOf", 0);
  v.detailC = readP2(o, "detailC");
  v.detailR = num(o, "detailR", 0);
  v.letter = str(o, "letter");
  const QJsonValue breakout = o.value(QStringLiteral("breakout"));
  if (breakout.isArray() && breakout.toArray().size() == 4) {
    const QJsonArray b = breakout.toArray();
    v.hasBreakout = true;
    for (int i = 0; i < 4; ++i) v.breakout[i] = finite(b[i], 0);
  }
  v.explode = num(o, "explode", 0);
  return v;
}

QJsonObject dimToJson(const Dim& d) {
  QJsonObject o{{QStringLiteral("id"), d.id},         {QStringLiteral("view"), d.view},
                {QStringLiteral("kind"), d.kind},     {QStringLiteral("a"), point(d.a)},
                {QStringLiteral("b"), point(d.b)},    {QStringLiteral("offset"), d.offset},
                {QStringLiteral("text"), d.text},     {QStringLiteral("leader"), d.leader}};
  if (d.kind == DimAngle) {
    o.insert(QStringLiteral("c"), point(d.c));
    o.insert(QStringLiteral("d"), point(d.d));
    o.insert(QStringLiteral("at"), point(d.at));
  }
  if (d.textShift != 0 && d.kind <= DimAligned) o.insert(QStringLiteral("textShift"), d.textShift);
  if (!d.prefix.isEmpty()) o.insert(QStringLiteral("prefix"), d.prefix);
  if (!d.suffix.isEmpty()) o.insert(QStringLiteral("suffix"), d.suffix);
  if (d.tol != TolNone) {
    o.insert(QStringLiteral("tol"), d.tol);
    o.insert(QStringLiteral("upper"), d.upper);
    o.insert(QStringLiteral("lower"), d.lower);
    o.insert(QStringLiteral("fit"), d.fit);
    o.insert(QStringLiteral("fitDev"), d.fitDev);
  }
  if (d.decimals >= 0) o.insert(QStringLiteral("decimals"), d.decimals);
  if (d.reference) o.insert(QStringLiteral("reference"), true);
  if (d.pitch) o.insert(QStringLiteral("pitch"), true);
  if (d.inspection) o.insert(QStringLiteral("inspection"), true);
  return o;
}

Dim dimFromJson(const QJsonObject& o) {
  Dim d;
  d.id = integer(o, "id", 0);
  d.view = integer(o, "view", 0);
  d.kind = integer(o, "kind", 0);
  d.a = readP2(o, "a");
  d.b = readP2(o, "b");
  d.offset = num(o, "offset", 10);
  d.text = str(o, "text");
  d.leader = num(o, "leader", 45);
  // Older files kept a radius dimension's leader angle in its text as "@angle"
  // and wrote no "leader"; today's files always write it, so an override text
  // of the user's that starts with "@" stays as it is. Text is not limited to
  // finite numbers the way JSON is: "nan", "inf" and an overflowing exponent
  // read as no number.
  if (!o.contains(QLatin1String("leader")) && d.text.startsWith(QLatin1Char('@'))) {
    bool ok = false;
    const double angle = d.text.mid(1).toDouble(&ok);
    d.leader = ok && std::isfinite(angle) ? angle : 0;
    d.text.clear();
  }
  if (d.kind == DimAngle) {
    d.c = readP2(o, "c");
    d.d = readP2(o, "d");
    d.at = readP2(o, "at");
  }
  // A shift beyond any sheet is no place for a text.
  if (d.kind <= DimAligned) d.textShift = std::clamp(num(o, "textShift", 0), -2000.0, 2000.0);
  d.prefix = str(o, "prefix");
  d.suffix = str(o, "suffix");
  d.tol = integer(o, "tol", 0);
  d.upper = num(o, "upper", 0);
  d.lower = num(o, "lower", 0);
  d.fit = str(o, "fit");
  d.fitDev = flag(o, "fitDev", true);
  d.decimals = integer(o, "decimals", -1);
  d.reference = flag(o, "reference", false);
  d.pitch = flag(o, "pitch", false);
  d.inspection = flag(o, "inspection", false);
  return d;
}

QJsonObject noteToJson(const Note& n) {
  QJsonObject o{{QStringLiteral("id"), n.id},
                {QStringLiteral("view"), n.view},
                {QStringLiteral("kind"), n.kind},
                {QStringLiteral("anchor"), point(n.anchor)},
                {QStringLiteral("pos"), point(n.pos)},
                {QStringLiteral("text"), n.text},
                {QStringLiteral("process"), n.process}};
  if (n.kind == NoteGdt) {
    o.insert(QStringLiteral("symbol"), n.symbol);
    o.insert(QStringLiteral("value"), n.value);
    o.insert(QStringLiteral("dia"), n.dia);
    o.insert(QStringLiteral("modifier"), n.modifier);
    o.insert(QStringLiteral("datums"), QJsonArray::fromStringList(n.datums));
  }
  return o;
}

Note noteFromJson(const QJsonObject& o) {
  Note n;
  n.id = integer(o, "id", 0);
  n.view = integer(o, "view", 0);
  n.kind = integer(o, "kind", 0);
  n.anchor = readP2(o, "anchor");
  n.pos = readP2(o, "pos");
  n.text = str(o, "text");
  n.process = integer(o, "process", 0);
  n.symbol = integer(o, "symbol", 0);
  n.value = str(o, "value");
  n.dia = flag(o, "dia", false);
  n.modifier = str(o, "modifier");
  for (const QJsonValue& datum : o.value(QStringLiteral("datums")).toArray())
    n.datums.append(datum.isString() ? datum.toString() : QString());
  return n;
}

// Elements that are not objects still count, as empty objects.
template <class Record, class Read>
std::vector<Record> readList(const QJsonObject& o, const char* key, Read read) {
  std::vector<Record> list;
  for (const QJsonValue& element : o.value(QLatin1String(key)).toArray()) list.push_back(read(element.toObject()));
  return list;
}

}  // namespace

P2 readP2(const QJsonObject& object, const char* key) {
  const QJsonArray a = object.value(QLatin1String(key)).toArray();
  return P2{a.size() > 0 ? finite(a[0], 0) : 0, a.size() > 1 ? finite(a[1], 0) : 0};
}

QJsonObject sheetToJson(const Sheet& sheet) {
  QJsonArray views, dims, notes;
  for (const View& v : sheet.views) views.append(viewToJson(v));
  for (const Dim& d : sheet.dims) dims.append(dimToJson(d));
  for (const Note& n : sheet.notes) notes.append(noteToJson(n));
  QJsonObject title;
  for (const auto& [key, value] : sheet.title) title.insert(key, value);
  const QJsonObject style{{QStringLiteral("textHeight"), sheet.style.textHeight},
                          {QStringLiteral("decimals"), sheet.style.decimals},
                          {QStringLiteral("arrow"), sheet.style.arrow}};

  QJsonObject o{{QStringLiteral("format"), sheet.format}, {QStringLiteral("scale"), sheet.scale},
                {QStringLiteral("views"), views},         {QStringLiteral("dims"), dims},
                {QStringLiteral("notes"), notes},         {QStringLiteral("style"), style},
                {QStringLiteral("title"), title},         {QStringLiteral("next"), sheet.next}};
  if (!sheet.name.isEmpty()) o.insert(QStringLiteral("name"), sheet.name);
  if (sheet.bom) o.insert(QStringLiteral("bom"), true);
  if (sheet.inspection) o.insert(QStringLiteral("inspection"), true);
  return o;
}

Sheet sheetFromJson(const QJsonObject& object) {
  Sheet sheet;
  sheet.format = str(object, "format", QStringLiteral("A3"));
  sheet.scale = num(object, "scale", 1);
  sheet.next = integer(object, "next", 1);
  sheet.name = str(object, "name");
  sheet.bom = flag(object, "bom", false);
  sheet.inspection = flag(object, "inspection", false);
  sheet.views = readList<View>(object, "views", viewFromJson);
  sheet.dims = readList<Dim>(object, "dims", dimFromJson);
  sheet.notes = readList<Note>(object, "notes", noteFromJson);
  const QJsonObject style = object.value(QStringLiteral("style")).toObject();
  sheet.style.textHeight = num(style, "textHeight", 3.5);
  sheet.style.decimals = integer(style, "decimals", -1);
  sheet.style.arrow = num(style, "arrow", 3);
  const QJsonObject title = object.value(QStringLiteral("title")).toObject();
  for (auto it = title.begin(); it != title.end(); ++it)
    sheet.title[it.key()] = it.value().isString() ? it.value().toString() : QString();
  // Several operations act on every record of an id, so a "next" at or below
  // an id in use would let a new record share it; ids start at 1.
  qint64 above = std::max(sheet.next, 1);
  const auto raise = [&above](int id) { above = std::max<qint64>(above, qint64(id) + 1); };
  for (const View& v : sheet.views) raise(v.id);
  for (const Dim& d : sheet.dims) raise(d.id);
  for (const Note& n : sheet.notes) raise(n.id);
  sheet.next = int(std::min<qint64>(above, std::numeric_limits<int>::max()));
  return sheet;
}

}  // namespace tvk::drawing
