#include "io/GltfCheck.h"

#include "io/BoundedRead.h"
#include "io/ReferenceDepth.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <QHash>

#include <cmath>
#include <optional>
#include <vector>

namespace tvk::io {
namespace {

constexpr qint64 kMaxJsonBytes = qint64(1) << 30;
// What all primitives together may ask for beyond the data present: meshes
// may share accessors, but not without end.
constexpr qint64 kSharingFactor = 8;
constexpr qint64 kSharingAllowance = qint64(16) << 20;

// Members as the text writes them: one colon outside strings each. Qt keeps
// the last of repeated keys, the kernel's parser the first, so a file that
// repeats one could show each a different count.
qint64 membersInText(const QByteArray& json) {
  qint64 colons = 0;
  bool inString = false;
  for (qsizetype i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == ':') {
      ++colons;
    }
  }
  return colons;
}

qint64 membersInValue(const QJsonValue& value) {
  qint64 members = 0;
  if (value.isObject()) {
    const QJsonObject object = value.toObject();
    members += object.size();
    for (auto it = object.begin(); it != object.end(); ++it) members += membersInValue(it.value());
  } else if (value.isArray()) {
    for (const QJsonValue& item : value.toArray()) members += membersInValue(item);
  }
  return members;
}

// glTF 2 lists items in arrays and refers to them by index; glTF 1 keeps
// them in objects and refers to them by name.
QJsonObject itemOf(const QJsonValue& list, const QJsonValue& ref) {
  if (list.isArray() && ref.isDouble()) return list.toArray().at(qsizetype(ref.toDouble())).toObject();
  if (list.isObject() && ref.isString()) return list.toObject().value(ref.toString()).toObject();
  return {};
}

QList<QJsonValue> itemsOf(const QJsonValue& list) {
  QList<QJsonValue> items;
  if (list.isArray()) {
    for (const QJsonValue& item : list.toArray()) items.append(item);
  } else if (list.isObject()) {
    for (const QJsonValue& item : list.toObject()) items.append(item);
  }
  return items;
}

qint64 integer(const QJsonObject& object, const char* key) {
  const double value = object.value(QLatin1String(key)).toDouble(0);
  return value >= 0 && value < 9e15 ? qint64(value) : -1;
}

qint64 elementSize(const QJsonObject& accessor) {
  qint64 component = 4;
  switch (integer(accessor, "componentType")) {
    case 5120:
    case 5121:
      component = 1;
      break;
    case 5122:
    case 5123:
      component = 2;
      break;
    default:
      break;
  }
  const QString type = accessor.value(QLatin1String("type")).toString();
  const qint64 count = type == QLatin1String("VEC2")                                    ? 2
                       : type == QLatin1String("VEC3")                                  ? 3
                       : type == QLatin1String("VEC4") || type == QLatin1String("MAT2") ? 4
                       : type == QLatin1String("MAT3")                                  ? 9
                       : type == QLatin1String("MAT4")                                  ? 16
                                                                                        : 1;
  return component * count;
}

quint32 le32(const QByteArray& bytes, qsizetype at) {
  quint32 value = 0;
  for (int i = 0; i < 4; ++i) value |= quint32(uchar(bytes.at(at + i))) << (8 * i);
  return value;
}

struct Parsed {
  QJsonObject root;
  qint64 binaryChunk = -1;  // bytes of the GLB's own binary data, -1 without
};

std::optional<Parsed> parse(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 fileSize = file.size();
  QByteArray json;
  Parsed parsed;
  const QByteArray head = file.peek(20);
  if (head.startsWith("glTF") && head.size() >= 20) {
    const quint32 version = le32(head, 4);
    const qint64 chunk = le32(head, 12);
    if (chunk > fileSize - 20 || chunk > kMaxJsonBytes) return std::nullopt;
    if (!file.seek(20)) return std::nullopt;
    json = file.read(chunk);
    if (json.size() != chunk) return std::nullopt;
    // Version 1 has its binary body right after the JSON, version 2 a
    // second chunk with its own length.
    if (version == 1) {
      parsed.binaryChunk = fileSize - 20 - chunk;
    } else {
      const qint64 at = 20 + ((chunk + 3) & ~qint64(3));
      if (file.seek(at)) {
        const QByteArray binHead = file.read(8);
        if (binHead.size() == 8) {
          parsed.binaryChunk = std::min<qint64>(le32(binHead, 0), fileSize - at - 8);
        }
      }
    }
  } else if (readBounded(file, kMaxJsonBytes, json) != BoundedRead::Ok) {
    return std::nullopt;
  }
  if (json.startsWith("\xEF\xBB\xBF")) json.remove(0, 3);
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  parsed.root = document.object();
  if (membersInValue(parsed.root) != membersInText(json)) return std::nullopt;
  return parsed;
}

// The bytes a buffer has: the GLB's binary data, embedded Base64 or a file
// beside the glTF. Unknown (-1) for a file that is not there: the reader
// cannot read it either.
qint64 bufferBytes(const QJsonObject& buffer, const Parsed& parsed, const QString& folder) {
  const QString uri = buffer.value(QLatin1String("uri")).toString();
  if (uri.isEmpty()) return std::max<qint64>(parsed.binaryChunk, 0);
  if (uri.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
    const qsizetype comma = uri.indexOf(QLatin1Char(','));
    if (comma < 0) return 0;
    qint64 text = uri.size() - comma - 1;
    while (text > 0 && uri[comma + text] == QLatin1Char('=')) --text;
    return text * 3 / 4;
  }
  const QFileInfo file(folder + QLatin1Char('/') + QUrl::fromPercentEncoding(uri.toUtf8()));
  return file.exists() ? file.size() : -1;
}

// Node placements a scene may expand to: a node may be listed as the child of
// many nodes, and the reader places it under each, so a few levels of nodes
// listing the next twice would stand for billions of placements.
constexpr qint64 kMaxPlacements = 1'000'000;

// Each node's children, as dense indices; nullopt when a child or a scene's
// root names a node the file does not hold.
std::optional<std::vector<std::vector<int>>> nodeChildren(const QJsonObject& root) {
  const QJsonValue nodes = root.value(QLatin1String("nodes"));
  // glTF 2 refers to nodes by their place in the array, glTF 1 by their key.
  QHash<QString, int> byName;
  qsizetype count = 0;
  if (nodes.isArray()) {
    count = nodes.toArray().size();
  } else if (nodes.isObject()) {
    const QStringList keys = nodes.toObject().keys();
    for (const QString& key : keys) byName.insert(key, int(byName.size()));
    count = keys.size();
  }
  const auto indexOf = [&](const QJsonValue& ref) -> int {
    if (ref.isString()) return byName.value(ref.toString(), -1);
    const double value = ref.toDouble(-1);
    return value >= 0 && value < double(count) && value == std::floor(value) ? int(value) : -1;
  };
  std::vector<std::vector<int>> children(static_cast<std::size_t>(count));
  const QList<QJsonValue> items = itemsOf(nodes);
  const QStringList names = nodes.isObject() ? nodes.toObject().keys() : QStringList();
  for (qsizetype i = 0; i < items.size(); ++i) {
    // The object's keys and its values come in the same order.
    const int at = nodes.isObject() ? byName.value(names.at(i)) : int(i);
    for (const QJsonValue& child : items.at(i).toObject().value(QLatin1String("children")).toArray()) {
      const int index = indexOf(child);
      if (index < 0) return std::nullopt;
      children[std::size_t(at)].push_back(index);
    }
  }
  for (const QJsonValue& scene : itemsOf(root.value(QLatin1String("scenes")))) {
    for (const QJsonValue& node : scene.toObject().value(QLatin1String("nodes")).toArray()) {
      if (indexOf(node) < 0) return std::nullopt;
    }
  }
  return children;
}

// Placements of all nodes when each is placed under every parent, from the
// leaves up; the graph is known to be free of cycles.
qint64 placements(const std::vector<std::vector<int>>& children) {
  std::vector<qint64> below(children.size(), -1);
  std::vector<std::pair<int, std::size_t>> path;
  qint64 total = 0;
  for (int root = 0; root < int(children.size()); ++root) {
    if (below[std::size_t(root)] >= 0) continue;
    path.push_back({root, 0});
    while (!path.empty()) {
      auto& [node, next] = path.back();
      const std::vector<int>& list = children[std::size_t(node)];
      if (next < list.size()) {
        const int child = list[next++];
        if (below[std::size_t(child)] < 0) path.push_back({child, 0});
        continue;
      }
      qint64 sum = 1;
      for (const int child : list) sum = std::min(sum + below[std::size_t(child)], kMaxPlacements + 1);
      below[std::size_t(node)] = sum;
      path.pop_back();
    }
    total = std::min(total + below[std::size_t(root)], kMaxPlacements + 1);
  }
  return total;
}

QString nodeGraphFault(const QJsonObject& root) {
  const std::optional<std::vector<std::vector<int>>> children = nodeChildren(root);
  if (!children)
    return QStringLiteral("Die glTF-Datei verweist auf Knoten, die sie nicht enthält; sie ist beschädigt");
  if (!chainsBounded(*children))
    return QStringLiteral(
               "Die glTF-Datei enthält Knoten, die sich selbst enthalten oder zu tief verschachtelt sind "
               "(mehr als %1 Ebenen)")
        .arg(kMaxReferenceDepth);
  if (placements(*children) > kMaxPlacements)
    return QStringLiteral("Die glTF-Datei setzt ihre Knoten zu oft ein (mehr als %1 Vorkommen)")
        .arg(kMaxPlacements);
  return {};
}

// The accessors' demands against the data present.
bool withinLimits(const Parsed* parsed, const QString& path) {
  const QJsonObject& root = parsed->root;
  const QString folder = QFileInfo(path).absolutePath();
  const QJsonValue accessors = root.value(QLatin1String("accessors"));
  const QJsonValue views = root.value(QLatin1String("bufferViews"));
  const QJsonValue buffers = root.value(QLatin1String("buffers"));

  qint64 present = 0;
  for (const QJsonValue& buffer : itemsOf(buffers))
    present += std::max<qint64>(bufferBytes(buffer.toObject(), *parsed, folder), 0);

  // The bytes an accessor asks for, or -1 when its data is not there.
  const auto demand = [&](const QJsonValue& ref) -> qint64 {
    const QJsonObject accessor = itemOf(accessors, ref);
    const qint64 count = integer(accessor, "count");
    if (count < 0) return -1;
    if (count == 0) return 0;
    const qint64 element = elementSize(accessor);
    const QJsonValue viewRef = accessor.value(QLatin1String("bufferView"));
    if (viewRef.isUndefined()) return -1;  // zeros of any count, from nothing
    const QJsonObject view = itemOf(views, viewRef);
    const qint64 viewOffset = view.contains(QLatin1String("byteOffset")) ? integer(view, "byteOffset") : 0;
    const qint64 viewLength = integer(view, "byteLength");
    const QJsonValue bufferRef = view.value(QLatin1String("buffer"));
    // glTF 1 names the GLB body "binary_glTF".
    const qint64 available = bufferRef == QJsonValue(QStringLiteral("binary_glTF"))
                                 ? std::max<qint64>(parsed->binaryChunk, 0)
                                 : bufferBytes(itemOf(buffers, bufferRef), *parsed, folder);
    if (viewOffset < 0 || viewLength < 0) return -1;
    if (available >= 0 && viewOffset + viewLength > available) return -1;
    qint64 stride = integer(view, "byteStride");
    if (stride <= 0) stride = integer(accessor, "byteStride");
    if (stride <= 0) stride = element;
    const qint64 offset = std::max<qint64>(integer(accessor, "byteOffset"), 0);
    if (count > (viewLength - offset) / stride + 1) return -1;
    if (offset + (count - 1) * stride + element > viewLength) return -1;
    return count * element;
  };

  qint64 total = 0;
  for (const QJsonValue& mesh : itemsOf(root.value(QLatin1String("meshes")))) {
    for (const QJsonValue& primitive : mesh.toObject().value(QLatin1String("primitives")).toArray()) {
      // The attributes the reader takes, and the indices.
      const QJsonObject p = primitive.toObject();
      const QJsonObject attributes = p.value(QLatin1String("attributes")).toObject();
      QList<QJsonValue> refs;
      for (const char* name : {"POSITION", "NORMAL", "TEXCOORD_0"}) {
        if (attributes.contains(QLatin1String(name))) refs.append(attributes.value(QLatin1String(name)));
      }
      if (p.contains(QLatin1String("indices"))) refs.append(p.value(QLatin1String("indices")));
      for (const QJsonValue& ref : refs) {
        const qint64 bytes = demand(ref);
        if (bytes < 0) return false;
        total += bytes;
        if (total > kSharingFactor * present + kSharingAllowance) return false;
      }
    }
  }
  return true;
}

}  // namespace

QString gltfRefusal(const QString& path) {
  const QString unreadable = QStringLiteral("glTF-Datei konnte nicht gelesen werden");
  const std::optional<Parsed> parsed = parse(path);
  if (!parsed) return unreadable;
  const QString fault = nodeGraphFault(parsed->root);
  if (!fault.isEmpty()) return fault;
  return withinLimits(&*parsed, path) ? QString() : unreadable;
}

}  // namespace tvk::io
