// Results of whole documents kept in files between runs.
//
// Layout of a file (native byte order: the files never leave the machine):
//   "TVKR", format, content key, payload size, payload hash, payload.
// The payload holds the stamp of program and kernel, the cached results in
// walk order and the table of every shape they use. Each result's state is
// written as what changed against the one before it, and the shapes once in
// a compound, so that the kernel's writer keeps what the states share (an
// unchanged body, the faces a Boolean left alone) once.
#include "model/ResultStore.h"

#include <BRep_Builder.hxx>
#include <BinTools.hxx>
#include <Standard_Failure.hxx>
#include <Standard_Version.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Iterator.hxx>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cstring>
#include <mutex>
#include <sstream>
#include <type_traits>
#include <utility>
#include <vector>

#ifdef __linux__
#include <link.h>
#endif

#include "io/AtomicFile.h"
#include "io/BoundedRead.h"
#include "io/KernelGuard.h"
#include "io/KernelStream.h"
#include "model/Document.h"
#include "model/StableHash.h"

namespace tvk::model {

namespace {

constexpr char kMagic[4] = {'T', 'V', 'K', 'R'};
// Raised whenever the layout or what a result holds changes.
constexpr quint32 kFormat = 1;
constexpr qint64 kDefaultLimit = qint64(1) << 30;
constexpr qint64 kHeaderBytes = 4 + 4 + 8 + 8 + 8;
const QString kSuffix = QStringLiteral(".tvkr");

// Feature types whose results depend on files outside the document (the
// system's fonts): their documents are not kept, as a font installed or
// updated between runs would leave the kept text standing.
bool readsOutsideFiles(const Feature& feature) {
  return feature.type == QLatin1String("text");
}

struct Settings {
  std::mutex guard;
  QString folder;
  QByteArray stamp;
  qint64 limit = kDefaultLimit;
};

// Never destroyed: a document saved or recomputed while the program's
// statics go still reads it.
Settings& settings() {
  static Settings* s = new Settings;
  return *s;
}

QByteArray fileIdentity(const QString& path) {
  const QFileInfo info(path);
  return path.toUtf8() + ':' + QByteArray::number(info.size()) + ':' +
         QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + ';';
}

#ifdef __linux__
int addKernelLibrary(dl_phdr_info* info, size_t, void* data) {
  const QString name = QString::fromLocal8Bit(info->dlpi_name);
  if (QFileInfo(name).fileName().startsWith(QLatin1String("libTK")))
    *static_cast<QByteArray*>(data) += fileIdentity(name);
  return 0;
}
#endif

// The files of the running program and of the kernel's libraries as they
// are on disk: a rebuilt program or an updated kernel of the same version
// number builds anew.
const QByteArray& binaryIdentity() {
  static const QByteArray identity = [] {
    QByteArray text = fileIdentity(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
#ifdef __linux__
    dl_iterate_phdr(addKernelLibrary, &text);
#endif
    return text;
  }();
  return identity;
}

// ---- writing --------------------------------------------------------------

class Out {
 public:
  QByteArray bytes;

  template <class T>
  void raw(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    bytes.append(reinterpret_cast<const char*>(&value), qsizetype(sizeof value));
  }
  void u32(quint32 v) { raw(v); }
  void i32(qint32 v) { raw(v); }
  void u64(quint64 v) { raw(v); }
  void f64(double v) { raw(v); }
  void flag(bool v) { raw(quint8(v ? 1 : 0)); }
  void block(const QByteArray& data) {
    u64(quint64(data.size()));
    bytes.append(data);
  }
  void text(const QString& value) { block(value.toUtf8()); }
};

// Every shape the results use, once per shape the kernel tells apart by its
// geometry and place; the orientation is kept with each use.
class ShapeTable {
 public:
  ShapeTable() { builder_.MakeCompound(compound_); }

  void ref(Out& out, const TopoDS_Shape& shape) {
    if (shape.IsNull()) {
      out.i32(-1);
      return;
    }
    int index = shapes_.FindIndex(shape);
    if (index == 0) {
      index = shapes_.Add(shape);
      builder_.Add(compound_, shape);
    }
    out.i32(index - 1);
    out.u32(quint32(shape.Orientation()));
  }

  int size() const { return shapes_.Extent(); }

  QByteArray bytes() const {
    std::ostringstream stream(std::ios::out | std::ios::binary);
    BinTools::Write(compound_, stream, Standard_False, Standard_False, BinTools_FormatVersion_VERSION_4);
    const std::string data = stream.str();
    return QByteArray(data.data(), qsizetype(data.size()));
  }

 private:
  BRep_Builder builder_;
  TopoDS_Compound compound_;
  TopTools_IndexedMapOfShape shapes_;
};

void writeBody(Out& out, ShapeTable& shapes, const Body& body) {
  out.i32(body.id);
  out.text(body.name);
  shapes.ref(out, body.shape);
  out.i32(body.owner);
  out.flag(body.isSheet);
  out.f64(body.thickness);
  out.f64(body.bendRadius);
  out.f64(body.kFactor);
  out.raw(body.basePlane);
  out.u32(quint32(body.flanges.size()));
  for (const SheetFlange& f : body.flanges) {
    out.raw(f.start);
    out.raw(f.direction);
    out.raw(f.outward);
    out.f64(f.edgeLength);
    out.f64(f.angle);
    out.f64(f.flatLength);
    out.flag(f.onBase);
  }
  out.block(QJsonDocument(body.info).toJson(QJsonDocument::Compact));
}

void writeMark(Out& out, const HoleMark& m) {
  out.raw(m.point);
  out.raw(m.direction);
  out.f64(m.majorDiameter);
  out.f64(m.minorDiameter);
  out.f64(m.pitch);
  out.f64(m.length);
  out.flag(m.internal);
  out.flag(m.modeled);
  out.flag(m.leftHand);
  out.text(m.label);
  out.i32(m.featureId);
}

bool sameMark(const HoleMark& a, const HoleMark& b) {
  const auto samePoint = [](const gp_XYZ& p, const gp_XYZ& q) {
    return p.X() == q.X() && p.Y() == q.Y() && p.Z() == q.Z();
  };
  return samePoint(a.point.XYZ(), b.point.XYZ()) && samePoint(a.direction.XYZ(), b.direction.XYZ()) &&
         a.majorDiameter == b.majorDiameter && a.minorDiameter == b.minorDiameter && a.pitch == b.pitch &&
         a.length == b.length && a.internal == b.internal && a.modeled == b.modeled &&
         a.leftHand == b.leftHand && a.label == b.label && a.featureId == b.featureId;
}

// The entries removed from before and those that are new or another value
// in after. Copies of a state share the nodes of entries nobody wrote, so an
// entry at the same place is the same value; one that was copied on the way
// to a written entry is written again, which costs a few bytes.
template <class T, class Write>
void writeDelta(Out& out, const SharedMap<int, T>& before, const SharedMap<int, T>& after, Write write) {
  std::vector<int> removed;
  std::vector<std::pair<int, const T*>> changed;
  if (!after.sharesWith(before)) {
    auto a = before.begin();
    auto b = after.begin();
    while (a != before.end() || b != after.end()) {
      if (b == after.end() || (a != before.end() && a->first < b->first)) {
        removed.push_back(a->first);
        ++a;
      } else if (a == before.end() || b->first < a->first) {
        changed.emplace_back(b->first, &b->second);
        ++b;
      } else {
        if (&a->second != &b->second) changed.emplace_back(b->first, &b->second);
        ++a;
        ++b;
      }
    }
  }
  out.u32(quint32(removed.size()));
  for (const int key : removed) out.i32(key);
  out.u32(quint32(changed.size()));
  for (const auto& [key, value] : changed) {
    out.i32(key);
    write(*value);
  }
}

void writeState(Out& out, ShapeTable& shapes, const BuildState& before, const BuildState& after) {
  writeDelta(out, before.bodies, after.bodies, [&](const Body& b) { writeBody(out, shapes, b); });
  writeDelta(out, before.planes, after.planes, [&](const gp_Ax3& p) { out.raw(p); });
  writeDelta(out, before.axes, after.axes, [&](const gp_Ax1& a) { out.raw(a); });
  writeDelta(out, before.sketches, after.sketches, [&](const SketchEntry& s) {
    out.raw(s.plane);
    out.i32(s.featureId);
    out.u64(s.content);
  });
  writeDelta(out, before.tools, after.tools, [&](const ToolRecord& t) {
    shapes.ref(out, t.shape);
    out.text(t.op);
    out.u32(quint32(t.targets.size()));
    for (const int target : t.targets) out.i32(target);
  });
  std::size_t kept = 0;
  while (kept < before.threads.size() && kept < after.threads.size() &&
         sameMark(before.threads[kept], after.threads[kept]))
    ++kept;
  out.u32(quint32(kept));
  out.u32(quint32(after.threads.size() - kept));
  for (std::size_t i = kept; i < after.threads.size(); ++i) writeMark(out, after.threads[i]);
  out.i32(after.bodyCounter);
}

// ---- reading --------------------------------------------------------------

// Reads within the bytes it was given; every read fails once they end, so
// no count from the file can make it allocate or loop beyond their size.
class In {
 public:
  In(const char* data, qint64 size) : at_(data), end_(data + size) {}

  template <class T>
  bool raw(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (end_ - at_ < qint64(sizeof value)) return false;
    std::memcpy(&value, at_, sizeof value);
    at_ += sizeof value;
    return true;
  }
  bool u32(quint32& v) { return raw(v); }
  bool i32(qint32& v) { return raw(v); }
  bool u64(quint64& v) { return raw(v); }
  bool f64(double& v) { return raw(v); }
  bool flag(bool& v) {
    quint8 byte = 0;
    if (!raw(byte) || byte > 1) return false;
    v = byte == 1;
    return true;
  }
  bool block(QByteArray& data) {
    quint64 size = 0;
    if (!u64(size) || size > quint64(end_ - at_)) return false;
    data = QByteArray(at_, qsizetype(size));
    at_ += size;
    return true;
  }
  // The bytes of a block, without copying them.
  bool view(const char*& data, qint64& size) {
    quint64 n = 0;
    if (!u64(n) || n > quint64(end_ - at_)) return false;
    data = at_;
    size = qint64(n);
    at_ += n;
    return true;
  }
  bool text(QString& value) {
    QByteArray data;
    if (!block(data)) return false;
    value = QString::fromUtf8(data);
    return true;
  }
  bool atEnd() const { return at_ == end_; }

 private:
  const char* at_;
  const char* end_;
};

bool readShape(In& in, const std::vector<TopoDS_Shape>& table, TopoDS_Shape& shape) {
  qint32 index = 0;
  if (!in.i32(index)) return false;
  if (index == -1) {
    shape.Nullify();
    return true;
  }
  quint32 orientation = 0;
  if (index < 0 || std::size_t(index) >= table.size() || !in.u32(orientation) ||
      orientation > quint32(TopAbs_EXTERNAL))
    return false;
  shape = table[std::size_t(index)].Oriented(TopAbs_Orientation(orientation));
  return true;
}

bool readBody(In& in, const std::vector<TopoDS_Shape>& shapes, Body& body) {
  quint32 flanges = 0;
  if (!(in.i32(body.id) && in.text(body.name) && readShape(in, shapes, body.shape) && in.i32(body.owner) &&
        in.flag(body.isSheet) && in.f64(body.thickness) && in.f64(body.bendRadius) && in.f64(body.kFactor) &&
        in.raw(body.basePlane) && in.u32(flanges)))
    return false;
  for (quint32 i = 0; i < flanges; ++i) {
    SheetFlange f;
    if (!(in.raw(f.start) && in.raw(f.direction) && in.raw(f.outward) && in.f64(f.edgeLength) &&
          in.f64(f.angle) && in.f64(f.flatLength) && in.flag(f.onBase)))
      return false;
    body.flanges.push_back(f);
  }
  QByteArray info;
  if (!in.block(info)) return false;
  const QJsonDocument json = QJsonDocument::fromJson(info);
  if (!json.isObject()) return false;
  body.info = json.object();
  return true;
}

bool readMark(In& in, HoleMark& m) {
  return in.raw(m.point) && in.raw(m.direction) && in.f64(m.majorDiameter) && in.f64(m.minorDiameter) &&
         in.f64(m.pitch) && in.f64(m.length) && in.flag(m.internal) && in.flag(m.modeled) &&
         in.flag(m.leftHand) && in.text(m.label) && in.i32(m.featureId);
}

template <class T, class Read>
bool readDelta(In& in, SharedMap<int, T>& map, Read read) {
  quint32 count = 0;
  if (!in.u32(count)) return false;
  for (quint32 i = 0; i < count; ++i) {
    qint32 key = 0;
    if (!in.i32(key)) return false;
    map.erase(key);
  }
  if (!in.u32(count)) return false;
  for (quint32 i = 0; i < count; ++i) {
    qint32 key = 0;
    T value{};
    if (!in.i32(key) || !read(value)) return false;
    map.insert_or_assign(key, std::move(value));
  }
  return true;
}

// The state after the one before it, which it starts as a copy of.
bool readState(In& in, const std::vector<TopoDS_Shape>& shapes, BuildState& state) {
  if (!readDelta(in, state.bodies, [&](Body& b) { return readBody(in, shapes, b); }) ||
      !readDelta(in, state.planes, [&](gp_Ax3& p) { return in.raw(p); }) ||
      !readDelta(in, state.axes, [&](gp_Ax1& a) { return in.raw(a); }) ||
      !readDelta(
          in, state.sketches,
          [&](SketchEntry& s) { return in.raw(s.plane) && in.i32(s.featureId) && in.raw(s.content); }) ||
      !readDelta(in, state.tools, [&](ToolRecord& t) {
        quint32 targets = 0;
        if (!(readShape(in, shapes, t.shape) && in.text(t.op) && in.u32(targets))) return false;
        for (quint32 i = 0; i < targets; ++i) {
          qint32 target = 0;
          if (!in.i32(target)) return false;
          t.targets.push_back(target);
        }
        return true;
      }))
    return false;
  quint32 kept = 0;
  quint32 added = 0;
  if (!in.u32(kept) || kept > state.threads.size() || !in.u32(added)) return false;
  state.threads.resize(kept);
  for (quint32 i = 0; i < added; ++i) {
    HoleMark m;
    if (!readMark(in, m)) return false;
    state.threads.push_back(std::move(m));
  }
  return in.i32(state.bodyCounter);
}

// The shapes of the table, read by the kernel on a thread of its own under
// the memory budget of their size; empty with ok false when they are damaged.
std::vector<TopoDS_Shape> readShapes(const char* data, qint64 size, quint32 count, bool& ok) {
  ok = false;
  std::vector<TopoDS_Shape> shapes;
  if (count == 0) {
    ok = size == 0;
    return shapes;
  }
  TopoDS_Shape compound;
  try {
    const QByteArray bytes = QByteArray::fromRawData(data, qsizetype(size));
    if (io::readKernelStream(bytes, [&](std::istream& stream) { BinTools::Read(compound, stream); }) !=
        io::KernelRead::Done)
      return {};
  } catch (...) {
    io::logFailure("Ergebnisablage lesen");  // the features are built instead
    return {};
  }
  if (compound.IsNull() || compound.ShapeType() != TopAbs_COMPOUND) return {};
  for (TopoDS_Iterator it(compound, Standard_False, Standard_False); it.More(); it.Next()) {
    if (shapes.size() == count) return {};
    shapes.push_back(it.Value());
  }
  ok = shapes.size() == count;
  return shapes;
}

struct Entry {
  std::uint64_t key = 0;
  CachedResult result;
};

bool readEntries(In& in, const std::vector<TopoDS_Shape>& shapes, std::vector<Entry>& entries) {
  quint32 count = 0;
  if (!in.u32(count)) return false;
  BuildState state;
  for (quint32 i = 0; i < count; ++i) {
    Entry e;
    quint64 key = 0;
    quint64 own = 0;
    if (!(in.u64(key) && in.u64(own) && in.text(e.result.error) && in.text(e.result.warning) &&
          readState(in, shapes, state)))
      return false;
    e.key = key;
    e.result.own = own;
    e.result.state = state;
    entries.push_back(std::move(e));
  }
  return in.atEnd();
}

// ---- the files ------------------------------------------------------------

QByteArray stamp(const QString& programVersion) {
  return "tvkr " + QByteArray::number(kFormat) + ';' + programVersion.toUtf8() +
         ";OCCT " OCC_VERSION_COMPLETE ";" + binaryIdentity();
}

struct Place {
  QString path;
  std::uint64_t key = 0;
  QByteArray stamp;
  qint64 limit = 0;
  std::vector<WalkKey> walk;
};

// Where the results of the document as it is now belong; no path when none
// are kept for it.
Place placeOf(const Document& document, const std::vector<WalkKey>& walk) {
  Place place;
  QString folder;
  {
    Settings& s = settings();
    const std::lock_guard lock(s.guard);
    folder = s.folder;
    place.stamp = s.stamp;
    place.limit = s.limit;
  }
  if (folder.isEmpty()) return place;
  place.walk = walk;
  if (place.walk.empty()) return place;
  for (const WalkKey& k : place.walk)
    if (readsOutsideFiles(*k.feature)) return place;
  // The last chained key covers every feature built and the values they
  // name; the names the user gave bodies are read by some executors too.
  QByteArray text = place.stamp;
  text.append(reinterpret_cast<const char*>(&place.walk.back().key), sizeof place.walk.back().key);
  text += QByteArray::number(qulonglong(place.walk.size()));
  for (const auto& [id, name] : document.bodyNames)
    text += ';' + QByteArray::number(id) + '=' + name.toUtf8();
  place.key = stableHash64(text.constData(), std::size_t(text.size()));
  place.path = QDir(folder).filePath(
      QStringLiteral("%1").arg(qulonglong(place.key), 16, 16, QLatin1Char('0')) + kSuffix);
  return place;
}

// Drops the files used longest ago until the folder's files fit the limit.
void trimFolder(const QString& folder, qint64 limit) {
  const QFileInfoList files =
      QDir(folder).entryInfoList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Time);  // newest first
  qint64 total = 0;
  for (const QFileInfo& file : files) {
    total += file.size();
    if (total > limit) QFile::remove(file.absoluteFilePath());
  }
}

std::vector<Entry> readFile(const Place& place) {
  QFile file(place.path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes;
  if (io::readBounded(file, std::min(place.limit, kDefaultLimit), bytes) != io::BoundedRead::Ok) return {};
  In header(bytes.constData(), bytes.size());
  char magic[4] = {};
  quint32 format = 0;
  quint64 key = 0;
  quint64 size = 0;
  quint64 hash = 0;
  if (!(header.raw(magic) && header.u32(format) && header.u64(key) && header.u64(size) && header.u64(hash)))
    return {};
  if (std::memcmp(magic, kMagic, sizeof kMagic) != 0 || format != kFormat || key != place.key ||
      size != quint64(bytes.size() - kHeaderBytes))
    return {};
  const char* payload = bytes.constData() + kHeaderBytes;
  if (stableHash64(payload, std::size_t(size)) != hash) return {};

  In in(payload, qint64(size));
  QByteArray fileStamp;
  const char* entryData = nullptr;
  qint64 entrySize = 0;
  quint32 shapeCount = 0;
  const char* shapeData = nullptr;
  qint64 shapeSize = 0;
  if (!(in.block(fileStamp) && fileStamp == place.stamp && in.view(entryData, entrySize) &&
        in.u32(shapeCount) && in.view(shapeData, shapeSize) && in.atEnd()))
    return {};
  // A shape takes more than a byte of the table.
  if (qint64(shapeCount) > shapeSize) return {};
  bool ok = false;
  const std::vector<TopoDS_Shape> shapes = readShapes(shapeData, shapeSize, shapeCount, ok);
  if (!ok) return {};
  std::vector<Entry> entries;
  In entryIn(entryData, entrySize);
  try {
    if (!readEntries(entryIn, shapes, entries)) return {};
  } catch (...) {
    io::logFailure("Ergebnisablage lesen");
    return {};
  }
  // Read now: the file is the one used last.
  file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
  return entries;
}

}  // namespace

void setResultStore(const QString& folder, const QString& programVersion) {
  Settings& s = settings();
  const std::lock_guard lock(s.guard);
  s.folder = folder;
  s.stamp = stamp(programVersion);
}

QString resultStoreFolder() {
  Settings& s = settings();
  const std::lock_guard lock(s.guard);
  return s.folder;
}

void setResultStoreLimit(qint64 bytes) {
  Settings& s = settings();
  const std::lock_guard lock(s.guard);
  s.limit = bytes;
}

QString storedResultsFile(const Document& document, const std::vector<WalkKey>& walk) {
  return placeOf(document, walk).path;
}

bool restoreStoredResults(Document& document, const std::vector<WalkKey>& walk) {
  const Place place = placeOf(document, walk);
  if (place.path.isEmpty()) return false;
  std::vector<Entry> entries = readFile(place);
  if (entries.empty()) return false;
  for (Entry& e : entries) {
    const std::uint64_t own = e.result.own;
    if (document.cache.insert_or_assign(e.key, std::move(e.result)).second)
      document.cacheOrder.push_back(e.key);
    document.cacheByOwnKey[own] = e.key;
  }
  return true;
}

bool storeResults(const Document& document, const std::vector<WalkKey>& walk) {
  const Place place = placeOf(document, walk);
  if (place.path.isEmpty()) return false;
  if (QFileInfo::exists(place.path)) {
    QFile file(place.path);
    if (file.open(QIODevice::ReadOnly))
      file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    return true;
  }
  std::vector<std::pair<std::uint64_t, const CachedResult*>> results;
  for (const WalkKey& k : place.walk) {
    if (k.sketch) continue;
    const auto found = document.cache.find(k.key);
    if (found == document.cache.end()) return false;  // not built, or cancelled
    results.emplace_back(k.key, &found->second);
  }
  Out entries;
  ShapeTable shapes;
  QByteArray shapeBytes;
  try {
    entries.u32(quint32(results.size()));
    const BuildState empty;
    const BuildState* before = &empty;
    for (const auto& [key, result] : results) {
      entries.u64(key);
      entries.u64(result->own);
      entries.text(result->error);
      entries.text(result->warning);
      writeState(entries, shapes, *before, result->state);
      before = &result->state;
    }
    shapeBytes = shapes.bytes();
  } catch (...) {
    io::logFailure("Ergebnisablage schreiben");  // the next open builds the features
    return false;
  }
  Out payload;
  payload.block(place.stamp);
  payload.block(entries.bytes);
  payload.u32(quint32(shapes.size()));
  payload.block(shapeBytes);
  Out file;
  file.bytes.append(kMagic, sizeof kMagic);
  file.u32(kFormat);
  file.u64(place.key);
  file.u64(quint64(payload.bytes.size()));
  file.u64(stableHash64(payload.bytes.constData(), std::size_t(payload.bytes.size())));
  file.bytes.append(payload.bytes);
  if (file.bytes.size() > std::min(place.limit, kDefaultLimit)) return false;
  const QString folder = QFileInfo(place.path).absolutePath();
  if (!QDir().mkpath(folder) || !io::writeFileAtomic(place.path, file.bytes)) return false;
  trimFolder(folder, place.limit);
  return true;
}

}  // namespace tvk::model
