#include "model/ComponentLoader.h"
#include "io/GermanCauses.h"
#include "io/KernelGuard.h"

#include <QDateTime>
#include <QFileInfo>
#include <Standard_Failure.hxx>
#include <gp_Trsf.hxx>

#include <algorithm>
#include <functional>
#include <map>
#include <mutex>
#include <string_view>

#include "io/Import.h"
#include "io/ShapeBlob.h"
#include "io/SolidEdgeAssembly.h"
#include "model/Document.h"
#include "model/FailureText.h"
#include "model/RigidPlacement.h"

namespace tvk::model {

struct ComponentCacheEntry {
  QDateTime modified;  // read right after the load
  qint64 size = 0;
  std::vector<NamedShape> shapes;
  QString message;
  QStringList leftOut;
};

namespace {

// Loads already in progress on a thread when a further one is refused: a deep
// chain of assemblies stops here instead of exhausting the stack.
constexpr int kMaxNestedLoads = 13;
// The files being loaded on this thread, outermost first: an assembly that
// lists a file of its own chain (itself, or one that contains it) is refused
// at once instead of being opened again at every level.
thread_local std::vector<QString> loadingChain;

// The GUI thread and the batch worker share both caches. Only lookups and
// insertions are serialised; the loads themselves run in parallel, and a load
// that recurses into further components never holds the lock.
struct FileCache {
  std::mutex mutex;
  std::map<QString, ComponentCacheEntry> entries;  // by absolute path
};

struct EmbeddedCache {
  std::mutex mutex;
  std::map<std::size_t, TopoDS_Shape> shapes;  // by hash of the blob's UTF-8 text
};

FileCache& fileCache() {
  static FileCache cache;
  return cache;
}

EmbeddedCache& embeddedCache() {
  static EmbeddedCache cache;
  return cache;
}

struct NestedLoad {
  explicit NestedLoad(const QString& absolute) { loadingChain.push_back(absolute); }
  ~NestedLoad() { loadingChain.pop_back(); }
  NestedLoad(const NestedLoad&) = delete;
  NestedLoad& operator=(const NestedLoad&) = delete;
};

void setMessage(QString* message, const QString& text) {
  if (message) *message = text;
}

QString componentLeftOut(const QString& name, const QString& reason) {
  return QStringLiteral("Komponente „%1“ – %2").arg(name, reason);
}

// Every visible body of the file's document, after a full recompute; the
// document's own components load through this loader one level deeper. The
// features that failed and the components that gave nothing are left out.
std::vector<NamedShape> loadNative(const QString& path, QString& message, QStringList& leftOut) {
  Document doc;
  if (!doc.loadDocument(path, &message)) return {};
  doc.recompute();
  for (const std::unique_ptr<Feature>& feature : doc.features)
    if (!feature->error.isEmpty())
      leftOut.append(QStringLiteral("Feature „%1“ – %2").arg(feature->name, feature->error));
  for (const Component& component : doc.components) {
    if (component.hidden) continue;
    if (!component.error.isEmpty()) {
      leftOut.append(componentLeftOut(component.name, component.error));
    } else if (component.embedded.isEmpty()) {
      // What the component's own file left out; the recompute put it in the cache.
      QStringList nested;
      loadComponent(doc.resolvePath(component.path), nullptr, &nested);
      for (const QString& line : nested) leftOut.append(componentLeftOut(component.name, line));
    }
  }
  return doc.visibleBodies();
}

std::vector<NamedShape> loadSolidEdgeAssembly(const QString& path, QString& message, QStringList& leftOut) {
  std::vector<NamedShape> shapes;
  for (const io::SolidEdgeOccurrence& occurrence : io::readSolidEdgeAssembly(path, &message)) {
    QString loadMessage;
    QStringList nested;
    const std::vector<NamedShape> parts = loadComponent(occurrence.path, &loadMessage, &nested);
    if (!loadMessage.isEmpty() && message.isEmpty()) message = loadMessage;
    if (parts.empty()) {
      leftOut.append(componentLeftOut(occurrence.name, loadMessage));
      continue;
    }
    for (const QString& line : nested) leftOut.append(componentLeftOut(occurrence.name, line));
    const auto& p = occurrence.placement;
    gp_Trsf trsf;
    try {
      trsf.SetValues(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]);
    } catch (const Standard_Failure&) {
      if (message.isEmpty()) message = placementError();
      leftOut.append(componentLeftOut(occurrence.name, placementError()));
      continue;
    }
    std::vector<NamedShape> placed;
    if (const QString problem = placeShapes(parts, trsf, placed); !problem.isEmpty()) {
      if (message.isEmpty()) message = problem;
      leftOut.append(componentLeftOut(occurrence.name, problem));
      continue;
    }
    for (NamedShape& shape : placed)
      shapes.push_back({occurrence.name, std::move(shape.shape), std::move(shape.appearance)});
  }
  return shapes;
}

std::vector<NamedShape> importForeign(const QString& path, QString& message) {
  const io::ImportResult result = io::importShapes(path, {});
  if (!result.ok) message = result.error;
  std::vector<NamedShape> shapes;
  for (const io::ImportedBody& body : result.bodies) {
    // A foreign file names no material the library knows: steel, in the
    // file's colour where it has one.
    Appearance look;
    if (body.hasColor) {
      look.r = body.r;
      look.g = body.g;
      look.b = body.b;
    }
    shapes.push_back({body.name, body.shape, look});
  }
  return shapes;
}

// Whatever escapes a reader ends the load with a message instead of leaving
// the loader: its callers run inside recompute and the batch conversion.
std::vector<NamedShape> loadUncached(const QString& path, const QString& suffix, QString& message,
                                     QStringList& leftOut) {
  try {
    return io::guarded([&] {
      if (isNativeFile(path)) return loadNative(path, message, leftOut);
      if (suffix == QLatin1String("asm")) return loadSolidEdgeAssembly(path, message, leftOut);
      return importForeign(path, message);
    });
  } catch (...) {
    message = currentFailureText();
  }
  return {};
}

}  // namespace

bool isNativeFile(const QString& path) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("tvpart") || suffix == QLatin1String("tvasm");
}

std::vector<NamedShape> loadComponent(const QString& path, QString* message, QStringList* leftOut) {
  if (leftOut) leftOut->clear();
  const QFileInfo info(path);
  // Paths come from files: only regular files are read, never folders,
  // devices or pipes, which could block the reader for good.
  if (!info.isFile()) {
    const QString special = io::notRegularFileCause(path);
    setMessage(message,
               special.isEmpty() ? QStringLiteral("Datei nicht gefunden: ") + info.fileName() : special);
    return {};
  }
  const QString suffix = info.suffix().toLower();
  if (!isNativeFile(path) && !io::isImportable(path)) {
    setMessage(message, QStringLiteral("Unbekanntes Dateiformat .") + suffix);
    return {};
  }

  const QString absolute = info.absoluteFilePath();
  FileCache& cache = fileCache();
  {
    const std::lock_guard lock(cache.mutex);
    const auto hit = cache.entries.find(absolute);
    if (hit != cache.entries.end() && hit->second.modified == info.lastModified() &&
        hit->second.size == info.size()) {
      setMessage(message, hit->second.message);
      if (leftOut) *leftOut = hit->second.leftOut;
      return hit->second.shapes;
    }
  }
  if (loadingChain.size() >= kMaxNestedLoads ||
      std::find(loadingChain.begin(), loadingChain.end(), absolute) != loadingChain.end()) {
    setMessage(message, selfReferenceText());
    return {};
  }

  ComponentCacheEntry entry;
  QString local;
  {
    const NestedLoad nested(absolute);
    entry.shapes = loadUncached(path, suffix, local, entry.leftOut);
  }
  // What failed is the message when nothing loaded, else what was left out.
  if (entry.shapes.empty()) {
    entry.message = !local.isEmpty()           ? local
                    : !entry.leftOut.isEmpty() ? entry.leftOut.join(QStringLiteral("; "))
                                               : QStringLiteral("Keine Geometrie");
    entry.leftOut.clear();
  }
  const QFileInfo after(absolute);
  entry.modified = after.lastModified();
  entry.size = after.size();
  setMessage(message, entry.message);
  if (leftOut) *leftOut = entry.leftOut;
  std::vector<NamedShape> shapes = entry.shapes;
  const std::lock_guard lock(cache.mutex);
  cache.entries.insert_or_assign(absolute, std::move(entry));
  return shapes;
}

QString selfReferenceText() {
  return QStringLiteral("Baugruppe verweist zu tief auf sich selbst");
}

TopoDS_Shape embeddedShape(const QString& blob) {
  const QByteArray utf8 = blob.toUtf8();
  const std::size_t key =
      std::hash<std::string_view>{}(std::string_view(utf8.constData(), size_t(utf8.size())));
  EmbeddedCache& cache = embeddedCache();
  {
    const std::lock_guard lock(cache.mutex);
    if (const auto hit = cache.shapes.find(key); hit != cache.shapes.end()) return hit->second;
  }
  TopoDS_Shape shape;
  try {
    shape = io::shapeFromBlob(blob);
  } catch (...) {
    io::logFailure("Eingebettete Geometrie");
    shape.Nullify();  // damaged content is cached as such, like text that does not decode
  }
  const std::lock_guard lock(cache.mutex);
  return cache.shapes.try_emplace(key, shape).first->second;
}

}  // namespace tvk::model
