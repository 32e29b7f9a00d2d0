#include "tests/layers/LayerCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <map>

namespace tvk::test {
namespace {

// Where a path sits in the order: the listed library folder it lies in, and
// the listed folder inside that library when the library lists any. A file
// directly inside such a library has an empty inner folder.
struct Place {
  QString library;
  QString inner;
  bool innerListed = true;
};

class Order {
 public:
  explicit Order(const QStringList& folders) : folders_(folders) {}

  bool listsInside(const QString& library) const {
    return std::any_of(folders_.begin(), folders_.end(),
                       [&](const QString& f) { return f.startsWith(library + '/') && f != library + '/'; });
  }

  std::optional<Place> place(const QString& path) const {
    const QStringList parts = path.split('/');
    if (parts.size() < 2 || rank(parts[0] + '/') < 0) return std::nullopt;
    Place p{parts[0], {}, true};
    if (parts.size() > 2 && listsInside(p.library)) {
      p.inner = parts[0] + '/' + parts[1] + '/';
      p.innerListed = rank(p.inner) >= 0;
    }
    return p;
  }

  int rank(const QString& folder) const { return int(folders_.indexOf(folder)); }

 private:
  QStringList folders_;
};

QString checkInclude(const Order& order, const Place& from, const QString& include) {
  if (include.startsWith(QLatin1String("tests/"))) return QStringLiteral("product code reaches test code");
  const std::optional<Place> to = order.place(include);
  if (!to) return {};
  if (to->library != from.library) {
    if (order.rank(to->library + '/') > order.rank(from.library + '/'))
      return QStringLiteral("%1/ lies above %2/").arg(to->library, from.library);
    return {};
  }
  // Files at the top of a library that lists folders may include all of them.
  if (from.inner.isEmpty() || from.inner == to->inner) return {};
  for (const Place* unlisted : {&from, &*to})
    if (!unlisted->innerListed)
      return QStringLiteral("%1 is missing from the layer table").arg(unlisted->inner);
  if (to->inner.isEmpty()) return QStringLiteral("the top of %1/ lies above %2").arg(to->library, from.inner);
  if (order.rank(to->inner) > order.rank(from.inner))
    return QStringLiteral("%1 lies above %2").arg(to->inner, from.inner);
  return {};
}

}  // namespace

QString LayerViolation::text() const {
  if (!member.isEmpty()) return QStringLiteral("%1:%2: %3: %4").arg(file).arg(line).arg(member, reason);
  return QStringLiteral("%1:%2: #include \"%3\": %4").arg(file).arg(line).arg(include, reason);
}

QStringList readLayerOrder(const QString& readmePath) {
  QFile file(readmePath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression row(QStringLiteral(R"(^\|\s*`([a-z0-9_]+/(?:[a-z0-9_]+/)?)`\s*\|)"));
  QStringList order;
  for (const QByteArray& line : file.readAll().split('\n')) {
    const QRegularExpressionMatch m = row.match(QString::fromUtf8(line));
    if (m.hasMatch() && !order.contains(m.captured(1))) order.append(m.captured(1));
  }
  return order;
}

namespace {

// Calls check(file, line, include) for every quoted include of the sources
// below root/folder; file is relative to the root.
template <typename Check>
void forEachInclude(const QString& root, const QString& folder, Check check) {
  static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
  const QDir rootDir(root);
  QDirIterator it(rootDir.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QString relative = rootDir.relativeFilePath(path);
    int number = 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
      ++number;
      const QRegularExpressionMatch m = includeLine.match(QString::fromUtf8(line));
      if (m.hasMatch()) check(relative, number, m.captured(1));
    }
  }
}

}  // namespace

std::vector<LayerViolation> testIncludeViolations(const QString& root) {
  std::vector<LayerViolation> found;
  forEachInclude(root, QStringLiteral("tests"), [&](const QString& file, int line, const QString& include) {
    if (include.startsWith(QLatin1String("tests/")) || QFileInfo::exists(QDir(root).filePath(include)))
      return;
    found.push_back({file, line, include, QStringLiteral("test helpers are included as \"tests/…\"")});
  });
  return found;
}

std::vector<LayerViolation> layerViolations(const QString& root, const QStringList& folders) {
  const Order order(folders);
  std::vector<LayerViolation> found;
  for (const QString& folder : folders) {
    if (folder.count('/') != 1) continue;  // inner folders are walked with their library
    forEachInclude(root, folder, [&](const QString& file, int line, const QString& include) {
      const std::optional<Place> from = order.place(file);
      if (!from) return;
      QString reason = checkInclude(order, *from, include);
      if (reason.isEmpty() && !from->innerListed)
        reason = QStringLiteral("%1 is missing from the layer table").arg(from->inner);
      if (!reason.isEmpty()) found.push_back({file, line, include, reason});
    });
  }
  std::sort(found.begin(), found.end(), [](const LayerViolation& a, const LayerViolation& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  return found;
}

namespace {

// Where a folder lies in the order, comparable across libraries: the
// library's rank, then the inner folder's (files directly in a library that
// lists inner folders lie above all of them).
std::optional<std::pair<int, int>> height(const Order& order, const QString& file) {
  const std::optional<Place> place = order.place(file);
  if (!place || !place->innerListed) return std::nullopt;
  const int inner =
      place->inner.isEmpty() ? (order.listsInside(place->library) ? 1 << 20 : 0) : order.rank(place->inner);
  return std::make_pair(order.rank(place->library + '/'), inner);
}

QString folderOf(const QString& file) {
  return file.left(file.lastIndexOf('/') + 1);
}

// Calls visit(file, text) for every file below the listed library folders
// with one of the suffixes.
template <typename Visit>
void forEachSource(const QString& root, const QStringList& folders, const QStringList& suffixes,
                   Visit visit) {
  const QDir rootDir(root);
  for (const QString& folder : folders) {
    if (folder.count('/') != 1) continue;
    QDirIterator it(rootDir.filePath(folder), suffixes, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (file.open(QIODevice::ReadOnly))
        visit(rootDir.relativeFilePath(path), QString::fromUtf8(file.readAll()));
    }
  }
}

}  // namespace

std::vector<LayerViolation> definitionViolations(const QString& root, const QStringList& folders) {
  const Order order(folders);
  // Class name -> the headers that define a class of that name.
  std::map<QString, QStringList> declared;
  static const QRegularExpression classHead(
      QStringLiteral(
          R"(^\s*(?:class|struct)\s+(?:[A-Z_]+\s+)?(\w+)\b(?:\s+final)?\s*(?::[^;]*)?\{?\s*(?://.*)?$)"),
      QRegularExpression::MultilineOption);
  forEachSource(root, folders, {QStringLiteral("*.h")}, [&](const QString& file, const QString& text) {
    for (auto it = classHead.globalMatch(text); it.hasNext();) declared[it.next().captured(1)].append(file);
  });
  // A definition starts a line at namespace level; calls and qualified names
  // inside bodies are indented.
  static const QRegularExpression definition(QStringLiteral(R"(^(?![\s/#}])[^=(\n]*?\b(\w+)::(~?\w+)\s*\()"),
                                             QRegularExpression::MultilineOption);
  std::vector<LayerViolation> found;
  forEachSource(root, folders, {QStringLiteral("*.cpp")}, [&](const QString& file, const QString& text) {
    const auto here = height(order, file);
    if (!here) return;
    for (auto it = definition.globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      const auto entry = declared.find(m.captured(1));
      if (entry == declared.end()) continue;
      bool below = true;
      for (const QString& header : entry->second) {
        const auto there = height(order, header);
        if (!there || *there >= *here) below = false;
      }
      if (!below) continue;
      const int line = int(text.left(m.capturedStart()).count('\n')) + 1;
      found.push_back({file,
                       line,
                       {},
                       QStringLiteral("declared in %1, defined above it in %2")
                           .arg(folderOf(entry->second.front()), folderOf(file)),
                       m.captured(1) + QStringLiteral("::") + m.captured(2)});
    }
  });
  std::sort(found.begin(), found.end(), [](const LayerViolation& a, const LayerViolation& b) {
    return std::tie(a.file, a.line) < std::tie(b.file, b.line);
  });
  return found;
}

}  // namespace tvk::test
