#include "io/GltfCheck.h"

#include "io/BoundedRead.h"
#include "io/GermanCauses.h"
#include "io/ReferenceDepth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QtEndian>

#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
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

qint64 componentSize(const QJsonObject& accessor) {
  switch (integer(accessor, "componentType")) {
    case 5120:
    case 5121:
      return 1;
    case 5122:
    case 5123:
      return 2;
    default:
      return 4;
  }
}

qint64 elementSize(const QJsonObject& accessor) {
  const QString type = accessor.value(QLatin1String("type")).toString();
  const qint64 count = type == QLatin1String("VEC2")                                    ? 2
                       : type == QLatin1String("VEC3")                                  ? 3
                       : type == QLatin1String("VEC4") || type == QLatin1String("MAT2") ? 4
                       : type == QLatin1String("MAT3")                                  ? 9
                       : type == QLatin1String("MAT4")                                  ? 16
                                                                                        : 1;
  return componentSize(accessor) * count;
}

quint32 le32(const QByteArray& bytes, qsizetype at) {
  quint32 value = 0;
  for (int i = 0; i < 4; ++i) value |= quint32(uchar(bytes.at(at + i))) << (8 * i);
  return value;
}

struct Parsed {
  QJsonObject root;
  qint64 binaryChunk = -1;   // bytes of the GLB's own binary data, -1 without
  qint64 binaryOffset = -1;  // where they begin in the file
  qint64 jsonChunkEnd = -1;  // a GLB's first byte after its JSON chunk
};

// The file's JSON and the place of its binary data; nothing when it cannot
// be had, with the reason in *why where it lies in the file's bytes.
std::optional<Parsed> parse(const QString& path, QString* why = nullptr) {
  const QString broken = QStringLiteral("Die glTF-Datei ist beschädigt: ");
  const auto fail = [&](const QString& reason) -> std::optional<Parsed> {
    if (why && !reason.isEmpty()) *why = broken + reason;
    return std::nullopt;
  };
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 fileSize = file.size();
  QByteArray json;
  Parsed parsed;
  const QByteArray head = file.peek(20);
  if (head.startsWith("glTF") && head.size() >= 20) {
    const quint32 version = le32(head, 4);
    const qint64 chunk = le32(head, 12);
    if (chunk > fileSize - 20 || chunk > kMaxJsonBytes)
      return fail(QStringLiteral("ihr JSON-Block ist mit %1 Byte länger als die Datei").arg(chunk));
    if (!file.seek(20)) return std::nullopt;
    json = file.read(chunk);
    if (json.size() != chunk) return std::nullopt;
    // Version 1 has its binary body right after the JSON, version 2 a
    // second chunk with its own length.
    parsed.jsonChunkEnd = 20 + chunk;
    if (version == 1) {
      parsed.binaryChunk = fileSize - 20 - chunk;
      parsed.binaryOffset = 20 + chunk;
    } else {
      const qint64 at = 20 + ((chunk + 3) & ~qint64(3));
      if (file.seek(at)) {
        const QByteArray binHead = file.read(8);
        if (binHead.size() == 8) {
          parsed.binaryChunk = std::min<qint64>(le32(binHead, 0), fileSize - at - 8);
          parsed.binaryOffset = at + 8;
        }
      }
    }
  } else if (readBounded(file, kMaxJsonBytes, json) != BoundedRead::Ok) {
    return std::nullopt;
  }
  if (json.startsWith("\xEF\xBB\xBF")) json.remove(0, 3);
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error == QJsonParseError::DeepNesting)
    return fail(QStringLiteral("ihr JSON ist zu tief verschachtelt (mehr als 1024 Ebenen)"));
  if (error.error != QJsonParseError::NoError)
    return fail(QStringLiteral("ihr JSON ist fehlerhaft (Byte %1: %2)")
                    .arg(error.offset)
                    .arg(germanJsonError(error.error)));
  if (!document.isObject()) return fail(QStringLiteral("ihr JSON ist kein Objekt"));
  parsed.root = document.object();
  // The kernel's reader and Qt's parser keep different copies of a key given twice.
  if (membersInValue(parsed.root) != membersInText(json))
    return fail(QStringLiteral("ein Objekt ihres JSON nennt einen Schlüssel mehrfach"));
  return parsed;
}

// What an item is called in a message: its name, else its place in the list.
QString itemName(const QJsonObject& item, const QString& key) {
  const QString name = item.value(QLatin1String("name")).toString();
  return name.isEmpty() ? key : name;
}

QList<std::pair<QString, QJsonObject>> namedItems(const QJsonValue& list) {
  QList<std::pair<QString, QJsonObject>> items;
  if (list.isArray()) {
    const QJsonArray array = list.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) items.append({QString::number(i), array.at(i).toObject()});
  } else if (list.isObject()) {
    const QJsonObject object = list.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) items.append({it.key(), it.value().toObject()});
  }
  return items;
}

bool isBase64Letter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '+' || u == '/';
}

// The bytes a data URI's Base64 text decodes to, or -1 when it is no Base64:
// the kernel's decoder takes any byte as a letter and then reads beyond
// what it decoded.
qint64 base64Bytes(const QString& uri) {
  const qsizetype comma = uri.indexOf(QLatin1Char(','));
  if (comma < 0 || !uri.left(comma).endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) return -1;
  qsizetype end = uri.size();
  int padding = 0;
  while (end > comma + 1 && uri[end - 1] == QLatin1Char('=') && padding < 2) {
    --end;
    ++padding;
  }
  const qint64 letters = end - comma - 1;
  for (qsizetype i = comma + 1; i < end; ++i) {
    if (!isBase64Letter(uri[i])) return -1;
  }
  if (letters % 4 == 1 || (padding > 0 && (letters + padding) % 4 != 0)) return -1;
  return letters * 3 / 4;
}

bool isDataUri(const QString& uri) {
  return uri.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// Embedded buffers and images whose text is no Base64, and buffers holding
// fewer bytes than they declare.
QString embeddedDataFault(const QJsonObject& root) {
  for (const auto& [key, buffer] : namedItems(root.value(QLatin1String("buffers")))) {
    const QString uri = buffer.value(QLatin1String("uri")).toString();
    if (!isDataUri(uri)) continue;
    const qint64 decoded = base64Bytes(uri);
    if (decoded < 0)
      return QStringLiteral(
                 "Die glTF-Datei ist beschädigt: der eingebettete Puffer „%1“ ist nicht gültig "
                 "Base64-kodiert")
          .arg(itemName(buffer, key));
    const double declared = buffer.value(QLatin1String("byteLength")).toDouble(0);
    if (declared > double(decoded))
      return QStringLiteral(
                 "Die glTF-Datei ist beschädigt: der eingebettete Puffer „%1“ enthält %2 Bytes "
                 "statt der angegebenen %3")
          .arg(itemName(buffer, key))
          .arg(decoded)
          .arg(QString::number(declared, 'f', 0));
  }
  for (const auto& [key, image] : namedItems(root.value(QLatin1String("images")))) {
    const QString uri = image.value(QLatin1String("uri")).toString();
    if (isDataUri(uri) && base64Bytes(uri) < 0)
      return QStringLiteral(
                 "Die glTF-Datei ist beschädigt: das eingebettete Bild „%1“ ist nicht gültig "
                 "Base64-kodiert")
          .arg(itemName(image, key));
  }
  return {};
}

// A node's placement the kernel turns into coordinates: a rotation of length
// 0 or a number beyond the finite ones made every coordinate "nan", and a
// scale or matrix of 0 flattens the body to nothing.
QString placementFault(const QJsonObject& node) {
  const auto numbers = [&](const char* key, qsizetype count, std::vector<double>& out) {
    const QJsonValue value = node.value(QLatin1String(key));
    out.clear();
    if (value.isUndefined()) return true;
    const QJsonArray array = value.toArray();
    if (array.size() != count) return false;
    for (const QJsonValue& item : array) {
      if (!item.isDouble() || !std::isfinite(item.toDouble())) return false;
      out.push_back(item.toDouble());
    }
    return true;
  };
  std::vector<double> rotation, scale, translation, matrix;
  if (!numbers("rotation", 4, rotation) || !numbers("scale", 3, scale) ||
      !numbers("translation", 3, translation) || !numbers("matrix", 16, matrix))
    return QStringLiteral("ungültige Zahlen in Drehung, Maßstab, Verschiebung oder Matrix");
  if (!rotation.empty()) {
    const double norm = std::sqrt(rotation[0] * rotation[0] + rotation[1] * rotation[1] +
                                  rotation[2] * rotation[2] + rotation[3] * rotation[3]);
    if (!(norm > 1e-9) || !std::isfinite(norm)) return QStringLiteral("Drehung der Länge 0");
  }
  for (const double factor : scale) {
    if (factor == 0) return QStringLiteral("Maßstab 0");
  }
  if (!matrix.empty()) {
    // Column-major: the first three columns hold the linear part.
    const auto m = [&](int row, int column) { return matrix[std::size_t(column * 4 + row)]; };
    const double determinant = m(0, 0) * (m(1, 1) * m(2, 2) - m(2, 1) * m(1, 2)) -
                               m(0, 1) * (m(1, 0) * m(2, 2) - m(2, 0) * m(1, 2)) +
                               m(0, 2) * (m(1, 0) * m(2, 1) - m(2, 0) * m(1, 1));
    if (determinant == 0 || !std::isfinite(determinant)) return QStringLiteral("Matrix ohne Volumen");
  }
  return {};
}

QString nodePlacementFault(const QJsonObject& root) {
  for (const auto& [key, node] : namedItems(root.value(QLatin1String("nodes")))) {
    const QString fault = placementFault(node);
    if (!fault.isEmpty())
      return QStringLiteral("Die glTF-Datei ist beschädigt: der Knoten „%1“ hat eine ungültige Lage (%2)")
          .arg(itemName(node, key), fault);
  }
  return {};
}

// The bytes a buffer has: the GLB's binary data, embedded Base64 or a file
// beside the glTF. Unknown (-1) for a file that is not there: the reader
// cannot read it either.
qint64 bufferBytes(const QJsonObject& buffer, const Parsed& parsed, const QString& folder) {
  const QString uri = buffer.value(QLatin1String("uri")).toString();
  if (uri.isEmpty()) return std::max<qint64>(parsed.binaryChunk, 0);
  if (isDataUri(uri)) return std::max<qint64>(base64Bytes(uri), 0);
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

// What a reference to an accessor is called in a message: its place in the
// list, or its key in glTF 1.
QString referenceText(const QJsonValue& ref) {
  return ref.isString() ? ref.toString() : QString::number(ref.toDouble(), 'f', 0);
}

// A value as the file writes it, for a message.
QString jsonText(const QJsonValue& value) {
  const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(text.mid(1, text.size() - 2)).left(40);
}

// The fields the checks below and the kernel's reader count bytes and items
// by, and the references between accessors, views and buffers, each of the
// type the format gives it: a count, offset, length, stride or type a whole
// number from 0, a reference a place in its list (glTF 2) or a key of it
// (glTF 1) that is there. A field of another type the kernel reads as 0, so
// that a file would be read wrongly without a word.
QString fieldFault(const QJsonObject& root) {
  const QString broken = QStringLiteral("Die glTF-Datei ist beschädigt: ");
  const QJsonValue accessors = root.value(QLatin1String("accessors"));
  const QJsonValue views = root.value(QLatin1String("bufferViews"));
  const QJsonValue buffers = root.value(QLatin1String("buffers"));
  // Beyond this, a number is no longer exact as a double.
  constexpr double kLargest = 9e15;
  const auto wholeNumber = [](const QJsonValue& value) {
    const double number = value.toDouble(-1);
    return value.isDouble() && number >= 0 && number < kLargest && number == std::floor(number);
  };
  // Empty when the item's field is as it must be.
  const auto numbers = [&](const QJsonObject& item, const QString& what,
                           std::initializer_list<std::pair<const char*, bool>> fields) -> QString {
    for (const auto& [key, required] : fields) {
      const QJsonValue value = item.value(QLatin1String(key));
      if (value.isUndefined()) {
        if (required) return broken + QStringLiteral("„%1“ %2 fehlt").arg(QLatin1String(key), what);
        continue;
      }
      if (value.isDouble() && value.toDouble() >= kLargest)
        return broken +
               QStringLiteral("„%1“ %2 ist mit %3 zu groß").arg(QLatin1String(key), what, jsonText(value));
      if (!wholeNumber(value))
        return broken + QStringLiteral("„%1“ %2 ist %3, keine ganze Zahl ab 0")
                            .arg(QLatin1String(key), what, jsonText(value));
    }
    return {};
  };
  const auto reference = [&](const QJsonValue& list, const QJsonValue& ref, const QString& field,
                             const QString& what, const QString& target) -> QString {
    const bool there = list.isArray() ? wholeNumber(ref) && ref.toDouble() < double(list.toArray().size())
                                      : ref.isString() && list.toObject().contains(ref.toString());
    if (there) return {};
    return broken +
           QStringLiteral("„%1“ %2 ist %3 und nennt %4 der Datei").arg(field, what, jsonText(ref), target);
  };
  for (const auto& [key, buffer] : namedItems(buffers)) {
    const QString fault = numbers(buffer, QStringLiteral("des Puffers %1").arg(key), {{"byteLength", false}});
    if (!fault.isEmpty()) return fault;
  }
  for (const auto& [key, view] : namedItems(views)) {
    const QString what = QStringLiteral("des Pufferausschnitts %1").arg(key);
    QString fault = numbers(view, what, {{"byteOffset", false}, {"byteLength", true}, {"byteStride", false}});
    const QJsonValue ref = view.value(QLatin1String("buffer"));
    // glTF 1 names a GLB's own body so, whether or not it lists it.
    if (fault.isEmpty() && ref != QJsonValue(QStringLiteral("binary_glTF")))
      fault = reference(buffers, ref, QStringLiteral("buffer"), what, QStringLiteral("keinen Puffer"));
    if (!fault.isEmpty()) return fault;
  }
  for (const auto& [key, accessor] : namedItems(accessors)) {
    const QString what = QStringLiteral("des Zugriffs %1").arg(key);
    QString fault =
        numbers(accessor, what,
                {{"count", true}, {"byteOffset", false}, {"componentType", false}, {"byteStride", false}});
    if (fault.isEmpty() && accessor.contains(QLatin1String("bufferView")))
      fault = reference(views, accessor.value(QLatin1String("bufferView")), QStringLiteral("bufferView"),
                        what, QStringLiteral("keinen Pufferausschnitt"));
    if (!fault.isEmpty()) return fault;
  }
  for (const auto& [key, mesh] : namedItems(root.value(QLatin1String("meshes")))) {
    const QString what = QStringLiteral("im Netz „%1“").arg(itemName(mesh, key));
    for (const QJsonValue& item : mesh.value(QLatin1String("primitives")).toArray()) {
      const QJsonObject primitive = item.toObject();
      QString fault = numbers(primitive, what, {{"mode", false}});
      if (fault.isEmpty() && primitive.contains(QLatin1String("indices")))
        fault = reference(accessors, primitive.value(QLatin1String("indices")), QStringLiteral("indices"),
                          what, QStringLiteral("keinen Zugriff"));
      const QJsonObject attributes = primitive.value(QLatin1String("attributes")).toObject();
      for (auto it = attributes.begin(); fault.isEmpty() && it != attributes.end(); ++it)
        fault = reference(accessors, it.value(), it.key(), what, QStringLiteral("keinen Zugriff"));
      if (!fault.isEmpty()) return fault;
    }
  }
  // The kernel's reader takes a mesh it cannot find for an unreadable file.
  const QJsonValue meshes = root.value(QLatin1String("meshes"));
  for (const auto& [key, node] : namedItems(root.value(QLatin1String("nodes")))) {
    if (!node.contains(QLatin1String("mesh"))) continue;
    const QString fault =
        reference(meshes, node.value(QLatin1String("mesh")), QStringLiteral("mesh"),
                  QStringLiteral("des Knotens „%1“").arg(itemName(node, key)), QStringLiteral("kein Netz"));
    if (!fault.isEmpty()) return fault;
  }
  return {};
}

// The accessors' demands against the data present, for a file whose fields
// fieldFault accepts; empty when they fit, else why not.
QString limitFault(const Parsed* parsed, const QString& path) {
  const QJsonObject& root = parsed->root;
  const QString folder = QFileInfo(path).absolutePath();
  const QJsonValue accessors = root.value(QLatin1String("accessors"));
  const QJsonValue views = root.value(QLatin1String("bufferViews"));
  const QJsonValue buffers = root.value(QLatin1String("buffers"));
  const QString broken = QStringLiteral("Die glTF-Datei ist beschädigt: ");

  qint64 present = 0;
  for (const QJsonValue& buffer : itemsOf(buffers))
    present += std::max<qint64>(bufferBytes(buffer.toObject(), *parsed, folder), 0);

  // The bytes an accessor asks for; a fault names why it cannot have them.
  const auto demand = [&](const QJsonValue& ref, QString* fault) -> qint64 {
    const QJsonObject accessor = itemOf(accessors, ref);
    const QString name = referenceText(ref);
    const qint64 count = integer(accessor, "count");
    if (count == 0) return 0;
    const qint64 element = elementSize(accessor);
    const QJsonValue viewRef = accessor.value(QLatin1String("bufferView"));
    if (viewRef.isUndefined()) {
      // Zeros of any count, from nothing.
      *fault = broken + QStringLiteral("der Zugriff %1 nennt %2 Elemente, aber keinen Pufferausschnitt")
                            .arg(name)
                            .arg(count);
      return -1;
    }
    const QJsonObject view = itemOf(views, viewRef);
    const qint64 viewOffset = std::max<qint64>(integer(view, "byteOffset"), 0);
    const qint64 viewLength = integer(view, "byteLength");
    const QJsonValue bufferRef = view.value(QLatin1String("buffer"));
    // glTF 1 names the GLB body "binary_glTF".
    const qint64 available = bufferRef == QJsonValue(QStringLiteral("binary_glTF"))
                                 ? std::max<qint64>(parsed->binaryChunk, 0)
                                 : bufferBytes(itemOf(buffers, bufferRef), *parsed, folder);
    if (available >= 0 && viewOffset + viewLength > available) {
      *fault = broken + QStringLiteral(
                            "der Pufferausschnitt %1 reicht mit %2 Bytes ab Byte %3 über das Ende seines "
                            "Puffers hinaus, der %4 Bytes hat")
                            .arg(referenceText(viewRef))
                            .arg(viewLength)
                            .arg(viewOffset)
                            .arg(available);
      return -1;
    }
    qint64 stride = integer(view, "byteStride");
    if (stride <= 0) stride = integer(accessor, "byteStride");
    if (stride <= 0) stride = element;
    const qint64 offset = std::max<qint64>(integer(accessor, "byteOffset"), 0);
    if (offset + element > viewLength || count > (viewLength - offset - element) / stride + 1) {
      const qint64 fits = offset + element > viewLength ? 0 : (viewLength - offset - element) / stride + 1;
      *fault =
          broken + QStringLiteral(
                       "der Zugriff %1 nennt %2 Elemente, sein Pufferausschnitt %3 fasst ab Byte %4 aber "
                       "nur %5")
                       .arg(name)
                       .arg(count)
                       .arg(referenceText(viewRef))
                       .arg(offset)
                       .arg(fits);
      return -1;
    }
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
        QString fault;
        const qint64 bytes = demand(ref, &fault);
        if (bytes < 0) return fault;
        total += bytes;
        if (total > kSharingFactor * present + kSharingAllowance)
          return QStringLiteral(
                     "Die Netze der glTF-Datei lesen ihre Daten zu oft: zusammen mehr als %1 Bytes aus %2 "
                     "Bytes Daten")
              .arg(kSharingFactor * present + kSharingAllowance)
              .arg(present);
      }
    }
  }
  return {};
}

// Strides and offsets as glTF lays them out. A view's stride steps from one
// element to the next, indices too: a multiple of four from 4 to 252 in
// glTF 2, and never shorter than the element (the kernel would read each
// element into the next and past the view's end). An accessor starts at a
// multiple of its component's size, of four for vertex attributes. A sparse
// accessor is refused: the kernel would read it without its substitutions.
QString layoutFault(const QJsonObject& root) {
  const QJsonValue accessors = root.value(QLatin1String("accessors"));
  const QJsonValue views = root.value(QLatin1String("bufferViews"));
  const bool version2 = views.isArray();
  const QString broken = QStringLiteral("Die glTF-Datei ist beschädigt: ");
  const auto fault = [&](const QJsonValue& ref, bool vertex) -> QString {
    const QJsonObject accessor = itemOf(accessors, ref);
    const QString name = referenceText(ref);
    if (accessor.contains(QLatin1String("sparse")))
      return QStringLiteral(
                 "Die glTF-Datei enthält dünn besetzte Werte („sparse“, Zugriff %1), die Tarvik nicht lesen "
                 "kann")
          .arg(name);
    if (!accessor.contains(QLatin1String("bufferView"))) return {};
    const QJsonValue viewRef = accessor.value(QLatin1String("bufferView"));
    const QJsonObject view = itemOf(views, viewRef);
    const qint64 component = componentSize(accessor);
    const qint64 element = elementSize(accessor);
    const QJsonValue strideValue =
        version2 ? view.value(QLatin1String("byteStride")) : accessor.value(QLatin1String("byteStride"));
    if (!strideValue.isUndefined()) {
      const double stride = strideValue.toDouble(-1);
      const bool allowed = version2 ? stride >= 4 && stride <= 252 && std::fmod(stride, 4) == 0
                                    : stride >= 0 && stride <= 255 && stride == std::floor(stride);
      if (!allowed)
        return broken + QStringLiteral("der Elementabstand %1 Bytes des %2 ist ungültig%3")
                            .arg(QString::number(stride),
                                 version2 ? QStringLiteral("Pufferausschnitts ") + referenceText(viewRef)
                                          : QStringLiteral("Zugriffs ") + name,
                                 version2 ? QStringLiteral(" (erlaubt sind Vielfache von 4 von 4 bis 252)")
                                          : QString());
      if (stride > 0 && stride < double(element))
        return broken + QStringLiteral(
                            "die Elemente des Zugriffs %1 sind %2 Bytes lang, stehen aber nur %3 Bytes "
                            "auseinander")
                            .arg(name)
                            .arg(element)
                            .arg(QString::number(stride));
      // Indices stand one right after the other; glTF 2 gives their views no stride at all.
      if (!vertex && (version2 || (stride > 0 && stride != double(element))))
        return broken +
               QStringLiteral("die Indizes des Zugriffs %1 stehen %2 Bytes auseinander statt lückenlos")
                   .arg(name, QString::number(stride));
    }
    const qint64 offset = std::max<qint64>(integer(accessor, "byteOffset"), 0);
    const qint64 viewOffset = std::max<qint64>(integer(view, "byteOffset"), 0);
    const qint64 alignment = vertex && version2 ? std::max<qint64>(component, 4) : component;
    if (offset % alignment != 0 || (offset + viewOffset) % component != 0)
      return broken + QStringLiteral("der Zugriff %1 beginnt nicht an einer Grenze von %2 Bytes")
                          .arg(name)
                          .arg(offset % alignment != 0 ? alignment : component);
    return {};
  };
  for (const QJsonValue& mesh : itemsOf(root.value(QLatin1String("meshes")))) {
    for (const QJsonValue& item : mesh.toObject().value(QLatin1String("primitives")).toArray()) {
      const QJsonObject primitive = item.toObject();
      const QJsonObject attributes = primitive.value(QLatin1String("attributes")).toObject();
      for (const char* attribute : {"POSITION", "NORMAL", "TEXCOORD_0"}) {
        if (!attributes.contains(QLatin1String(attribute))) continue;
        const QString found = fault(attributes.value(QLatin1String(attribute)), true);
        if (!found.isEmpty()) return found;
      }
      if (primitive.contains(QLatin1String("indices"))) {
        const QString found = fault(primitive.value(QLatin1String("indices")), false);
        if (!found.isEmpty()) return found;
      }
    }
  }
  return {};
}

// The scene the kernel's reader takes, the one "scene" names or else the
// first, must list its nodes: the reader's message about a scene without
// them reads the name of a scene the file need not give, and crashes.
QString sceneFault(const QJsonObject& root) {
  const QJsonValue scenes = root.value(QLatin1String("scenes"));
  QJsonValue scene;
  if (root.contains(QLatin1String("scene"))) {
    const QJsonValue ref = root.value(QLatin1String("scene"));
    const double index = ref.toDouble(-1);
    if (scenes.isArray() && index >= 0 && index < double(scenes.toArray().size()) &&
        index == std::floor(index))
      scene = scenes.toArray().at(qsizetype(index));
    else if (scenes.isObject() && ref.isString())
      scene = scenes.toObject().value(ref.toString());
  } else if (scenes.isArray() && !scenes.toArray().isEmpty()) {
    scene = scenes.toArray().first();
  }
  // A scene that is not there the reader reports itself.
  if (scene.isUndefined() || scene.toObject().value(QLatin1String("nodes")).isArray()) return {};
  return QStringLiteral("Die Szene der glTF-Datei nennt keine Knoten");
}

// Extensions a file may require: the quantized attributes are turned into
// floats here before the kernel reads them, the GLB body of glTF 1 and its
// common materials the kernel reads itself.
constexpr const char* kReadableExtensions[] = {"KHR_mesh_quantization", "KHR_binary_glTF",
                                               "KHR_materials_common"};

// A required extension changes what the data means (compressed buffers,
// attributes of other types): read without it, the meshes would be dropped or
// wrong.
QString requiredExtensionFault(const QJsonObject& root) {
  for (const QJsonValue& required : root.value(QLatin1String("extensionsRequired")).toArray()) {
    const QString name = required.toString();
    const bool known = std::any_of(std::begin(kReadableExtensions), std::end(kReadableExtensions),
                                   [&](const char* readable) { return name == QLatin1String(readable); });
    if (!known)
      return QStringLiteral("Die glTF-Datei verlangt die Erweiterung „%1“, die Tarvik nicht lesen kann")
          .arg(name);
  }
  return {};
}

// Whether a path taken from the file stays inside its folder as a plain
// relative reference: no scheme or drive, no absolute path, no step up.
bool staysInFolder(const QString& reference) {
  if (reference.isEmpty() || reference.startsWith(QLatin1Char('/')) ||
      reference.startsWith(QLatin1Char('\\')))
    return false;
  for (const QChar c : reference) {
    if (c.unicode() < 0x20 || c == QLatin1Char(':')) return false;
  }
  const QStringList steps = reference.split(QRegularExpression(QStringLiteral("[/\\\\]")));
  return !steps.contains(QStringLiteral(".."));
}

// Buffers and images outside the file name other files: only data URIs and
// regular files inside the file's own folder are read, so that a file cannot
// pull another file's bytes (or a device's) into the model it becomes.
QString uriFault(const QJsonObject& root, const QString& path) {
  const QFileInfo file(path);
  const QString folder = file.absoluteDir().canonicalPath();
  for (const char* list : {"buffers", "images"}) {
    for (const QJsonValue& item : itemsOf(root.value(QLatin1String(list)))) {
      const QJsonValue value = item.toObject().value(QLatin1String("uri"));
      if (value.isUndefined()) continue;
      const QString uri = value.toString();
      if ((value.isString() && uri.isEmpty()) || isDataUri(uri)) continue;
      const QString decoded = QUrl::fromPercentEncoding(uri.toUtf8());
      bool safe = value.isString() && staysInFolder(uri) && staysInFolder(decoded);
      if (safe) {
        const QFileInfo target(file.absolutePath() + QLatin1Char('/') + decoded);
        // A file that is not there is the reader's to report; one that is
        // there must be a regular file that stays inside the folder once its
        // links are followed.
        if (target.exists() || target.isSymLink()) {
          const QString real = target.canonicalFilePath();
          safe = !real.isEmpty() && !folder.isEmpty() && real.startsWith(folder + QLatin1Char('/')) &&
                 QFileInfo(real).isFile();
        }
      }
      if (!safe)
        return QStringLiteral(
                   "Die glTF-Datei verweist auf „%1“: gelesen werden nur Dateien in ihrem eigenen Ordner "
                   "und eingebettete Daten")
            .arg(uri);
    }
  }
  return {};
}

}  // namespace

QString gltfRefusal(const QString& path) {
  const QString unreadable = QStringLiteral("glTF-Datei konnte nicht gelesen werden");
  QString why;
  const std::optional<Parsed> parsed = parse(path, &why);
  if (!parsed) return why.isEmpty() ? unreadable : why;
  const QJsonObject& root = parsed->root;
  // In this order: each check may take for granted what the ones before it found.
  const std::function<QString()> checks[] = {[&] { return requiredExtensionFault(root); },
                                             [&] { return uriFault(root, path); },
                                             [&] { return sceneFault(root); },
                                             [&] { return nodeGraphFault(root); },
                                             [&] { return nodePlacementFault(root); },
                                             [&] { return fieldFault(root); },
                                             [&] { return embeddedDataFault(root); },
                                             [&] { return layoutFault(root); },
                                             [&] { return limitFault(&*parsed, path); }};
  for (const std::function<QString()>& check : checks) {
    if (QString fault = check(); !fault.isEmpty()) return fault;
  }
  return {};
}

namespace {

constexpr int kTriangles = 4;
constexpr int kStrip = 5;
constexpr int kFan = 6;
// Buffer files beside a glTF are read whole for the strips and fans they hold.
constexpr qint64 kMaxBufferFile = qint64(1) << 30;

// The bytes of one buffer, or nullopt when they cannot be had.
std::optional<QByteArray> bufferData(const QJsonObject& buffer, const Parsed& parsed, const QString& path) {
  const QString uri = buffer.value(QLatin1String("uri")).toString();
  if (uri.isEmpty()) {
    if (parsed.binaryOffset < 0) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(parsed.binaryOffset)) return std::nullopt;
    const QByteArray bytes = file.read(parsed.binaryChunk);
    if (bytes.size() != parsed.binaryChunk) return std::nullopt;
    return bytes;
  }
  if (isDataUri(uri)) {
    if (base64Bytes(uri) < 0) return std::nullopt;
    return QByteArray::fromBase64(uri.mid(uri.indexOf(QLatin1Char(',')) + 1).toLatin1());
  }
  QFile file(QFileInfo(path).absolutePath() + QLatin1Char('/') + QUrl::fromPercentEncoding(uri.toUtf8()));
  QByteArray bytes;
  if (!file.open(QIODevice::ReadOnly) || readBounded(file, kMaxBufferFile, bytes) != BoundedRead::Ok)
    return std::nullopt;
  return bytes;
}

// The vertex numbers a primitive lists, in their order: its index accessor,
// or all vertices in turn without one. Nullopt when the accessor reaches
// beyond its data.
std::optional<std::vector<quint32>> primitiveIndices(const QJsonObject& primitive, qint64 vertices,
                                                     const Parsed& parsed, const QString& path) {
  std::vector<quint32> indices;
  if (!primitive.contains(QLatin1String("indices"))) {
    for (qint64 i = 0; i < vertices; ++i) indices.push_back(quint32(i));
    return indices;
  }
  const QJsonObject& root = parsed.root;
  const QJsonObject accessor =
      itemOf(root.value(QLatin1String("accessors")), primitive.value(QLatin1String("indices")));
  const qint64 count = integer(accessor, "count");
  int size = 0;
  switch (integer(accessor, "componentType")) {
    case 5121:
      size = 1;
      break;
    case 5123:
      size = 2;
      break;
    case 5125:
      size = 4;
      break;
    default:
      return std::nullopt;
  }
  const QJsonObject view =
      itemOf(root.value(QLatin1String("bufferViews")), accessor.value(QLatin1String("bufferView")));
  const std::optional<QByteArray> data = bufferData(
      itemOf(root.value(QLatin1String("buffers")), view.value(QLatin1String("buffer"))), parsed, path);
  const qint64 viewOffset = std::max<qint64>(integer(view, "byteOffset"), 0);
  const qint64 viewLength = integer(view, "byteLength");
  const qint64 offset = std::max<qint64>(integer(accessor, "byteOffset"), 0);
  qint64 stride = integer(view, "byteStride");
  if (stride <= 0) stride = size;
  if (!data || count < 0 || viewLength < 0 || viewOffset + viewLength > data->size()) return std::nullopt;
  if (count > 0 && offset + (count - 1) * stride + size > viewLength) return std::nullopt;
  indices.reserve(std::size_t(count));
  const uchar* at = reinterpret_cast<const uchar*>(data->constData()) + viewOffset + offset;
  for (qint64 i = 0; i < count; ++i, at += stride) {
    quint32 value = 0;
    for (int b = 0; b < size; ++b) value |= quint32(at[b]) << (8 * b);
    indices.push_back(value);
  }
  return indices;
}

// Triangles of a strip or fan as a list: every second strip triangle turns
// back to keep the winding, and triangles with a repeated corner (which
// strips use to join) are left out.
std::vector<quint32> triangleList(const std::vector<quint32>& v, int mode) {
  std::vector<quint32> list;
  for (std::size_t i = 0; i + 2 < v.size(); ++i) {
    quint32 a, b, c;
    if (mode == kStrip) {
      a = v[i];
      b = v[i + 1 + i % 2];
      c = v[i + 2 - i % 2];
    } else {
      a = v[i + 1];
      b = v[i + 2];
      c = v[0];
    }
    if (a == b || b == c || a == c) continue;
    list.insert(list.end(), {a, b, c});
  }
  return list;
}

QString meshName(const QJsonObject& root, const QString& key, const QJsonObject& mesh) {
  const QString own = mesh.value(QLatin1String("name")).toString();
  if (!own.isEmpty()) return own;
  for (const auto& [nodeKey, node] : namedItems(root.value(QLatin1String("nodes")))) {
    const QJsonValue ref = node.value(QLatin1String("mesh"));
    const bool holds =
        ref.isString() ? ref.toString() == key : ref.isDouble() && QString::number(ref.toInt()) == key;
    if (holds && !node.value(QLatin1String("name")).toString().isEmpty())
      return node.value(QLatin1String("name")).toString();
  }
  return QStringLiteral("Netz %1").arg(key);
}

// A GLB of the JSON alone: the copy holds its data embedded.
QByteArray glbWithJson(const QByteArray& json) {
  QByteArray padded = json;
  while (padded.size() % 4 != 0) padded.append(' ');
  QByteArray glb(20, '\0');
  const auto put = [&](qsizetype at, quint32 value) {
    for (int i = 0; i < 4; ++i) glb[at + i] = char((value >> (8 * i)) & 0xFF);
  };
  std::memcpy(glb.data(), "glTF", 4);
  put(4, 2);
  put(8, quint32(20 + padded.size()));
  put(12, quint32(padded.size()));
  std::memcpy(glb.data() + 16, "JSON", 4);
  return glb + padded;
}

// The kernel's reader descends this many levels below a scene's root nodes
// and leaves out, without a word, the meshes deeper down.
constexpr int kKernelNodeLevels = 64;

// Nodes holding a mesh that some scene places deeper than the kernel
// descends. The graph is known to be free of cycles.
qint64 meshNodesTooDeep(const QJsonObject& root) {
  const std::optional<std::vector<std::vector<int>>> children = nodeChildren(root);
  if (!children) return 0;
  const std::size_t count = children->size();
  // The deepest level each node is placed at, scene roots at level 1, by the
  // nodes in an order that puts parents first.
  std::vector<int> parents(count, 0);
  for (const std::vector<int>& list : *children) {
    for (const int child : list) ++parents[std::size_t(child)];
  }
  std::vector<int> level(count, 0);
  const QJsonValue nodes = root.value(QLatin1String("nodes"));
  const QStringList keys = nodes.isObject() ? nodes.toObject().keys() : QStringList();
  for (const QJsonValue& scene : itemsOf(root.value(QLatin1String("scenes")))) {
    for (const QJsonValue& node : scene.toObject().value(QLatin1String("nodes")).toArray()) {
      const int index = node.isString() ? int(keys.indexOf(node.toString())) : node.toInt(-1);
      if (index >= 0 && std::size_t(index) < count) level[std::size_t(index)] = 1;
    }
  }
  std::vector<int> ready;
  for (std::size_t i = 0; i < count; ++i) {
    if (parents[i] == 0) ready.push_back(int(i));
  }
  while (!ready.empty()) {
    const int node = ready.back();
    ready.pop_back();
    for (const int child : (*children)[std::size_t(node)]) {
      if (level[std::size_t(node)] > 0)
        level[std::size_t(child)] = std::max(level[std::size_t(child)], level[std::size_t(node)] + 1);
      if (--parents[std::size_t(child)] == 0) ready.push_back(child);
    }
  }
  // The object's values come in the order of its keys, as nodeChildren counts them.
  const QList<QJsonValue> items = itemsOf(nodes);
  qint64 tooDeep = 0;
  for (qsizetype i = 0; i < items.size() && std::size_t(i) < count; ++i) {
    // Roots are at level 1.
    if (level[std::size_t(i)] > kKernelNodeLevels + 1 &&
        items.at(i).toObject().contains(QLatin1String("mesh")))
      ++tooDeep;
  }
  return tooDeep;
}

constexpr int kFloat = 5126;

// The attributes the kernel reads, with their components.
constexpr std::pair<const char*, int> kKernelAttributes[] = {
    {"POSITION", 3}, {"NORMAL", 3}, {"TEXCOORD_0", 2}};

// Whether a primitive takes part of what the kernel reads from embedded data
// and part from files (a GLB's binary chunk, buffer files).
bool mixesEmbeddedAndFiles(const QJsonObject& root) {
  const QJsonValue accessors = root.value(QLatin1String("accessors"));
  const QJsonValue views = root.value(QLatin1String("bufferViews"));
  const QJsonValue buffers = root.value(QLatin1String("buffers"));
  // 1 for data from a file, 2 for embedded data, 0 for none.
  const auto kind = [&](const QJsonValue& ref) {
    const QJsonObject accessor = itemOf(accessors, ref);
    if (!accessor.contains(QLatin1String("bufferView"))) return 0;
    const QJsonObject view = itemOf(views, accessor.value(QLatin1String("bufferView")));
    return isDataUri(
               itemOf(buffers, view.value(QLatin1String("buffer"))).value(QLatin1String("uri")).toString())
               ? 2
               : 1;
  };
  for (const QJsonValue& mesh : itemsOf(root.value(QLatin1String("meshes")))) {
    for (const QJsonValue& item : mesh.toObject().value(QLatin1String("primitives")).toArray()) {
      const QJsonObject primitive = item.toObject();
      const QJsonObject attributes = primitive.value(QLatin1String("attributes")).toObject();
      int kinds = 0;
      for (const auto& [attribute, components] : kKernelAttributes) {
        if (attributes.contains(QLatin1String(attribute)))
          kinds |= kind(attributes.value(QLatin1String(attribute)));
      }
      if (primitive.contains(QLatin1String("indices")))
        kinds |= kind(primitive.value(QLatin1String("indices")));
      if (kinds == 3) return true;
    }
  }
  return false;
}

// The bytes of each buffer, read once however many accessors use it.
class Buffers {
 public:
  Buffers(const Parsed& parsed, const QString& path) : parsed_(parsed), path_(path) {}

  const QByteArray* of(const QJsonValue& ref) {
    const QString key = QString::fromUtf8(QJsonDocument(QJsonArray{ref}).toJson(QJsonDocument::Compact));
    auto it = read_.find(key);
    if (it == read_.end()) {
      it = read_.insert(
          key, bufferData(itemOf(parsed_.root.value(QLatin1String("buffers")), ref), parsed_, path_));
    }
    return it->has_value() ? &**it : nullptr;
  }

 private:
  const Parsed& parsed_;
  const QString& path_;
  QHash<QString, std::optional<QByteArray>> read_;
};

// An attribute stored as integers (KHR_mesh_quantization) as floats: a
// normalized one mapped onto 0…1 or −1…1 as its type says, the others as the
// integers they are; the node's placement scales them as it scales floats.
// Nullopt for a type the extension does not allow, or data beyond the view.
std::optional<std::vector<float>> attributeFloats(const QJsonObject& accessor, int components,
                                                  const QJsonObject& root, Buffers& buffers) {
  const qint64 type = integer(accessor, "componentType");
  const int size = type == 5120 || type == 5121 ? 1 : type == 5122 || type == 5123 ? 2 : 0;
  if (size == 0) return std::nullopt;
  const bool normalized = accessor.value(QLatin1String("normalized")).toBool(false);
  const QJsonObject view =
      itemOf(root.value(QLatin1String("bufferViews")), accessor.value(QLatin1String("bufferView")));
  const QByteArray* data = buffers.of(view.value(QLatin1String("buffer")));
  const qint64 count = integer(accessor, "count");
  const qint64 viewOffset = std::max<qint64>(integer(view, "byteOffset"), 0);
  const qint64 viewLength = integer(view, "byteLength");
  const qint64 offset = std::max<qint64>(integer(accessor, "byteOffset"), 0);
  const qint64 element = qint64(size) * components;
  qint64 stride = integer(view, "byteStride");
  if (stride <= 0) stride = element;
  if (!data || count < 0 || viewLength < 0 || viewOffset + viewLength > data->size()) return std::nullopt;
  if (count > 0 && offset + (count - 1) * stride + element > viewLength) return std::nullopt;
  std::vector<float> values;
  values.reserve(std::size_t(count * components));
  const uchar* base = reinterpret_cast<const uchar*>(data->constData()) + viewOffset + offset;
  for (qint64 i = 0; i < count; ++i) {
    for (int k = 0; k < components; ++k) {
      const uchar* at = base + i * stride + qint64(k) * size;
      const quint32 bits = size == 1 ? at[0] : quint32(at[0]) | quint32(at[1]) << 8;
      float value = 0;
      switch (type) {
        case 5120:
          value = normalized ? std::max(float(qint8(bits)) / 127.0f, -1.0f) : float(qint8(bits));
          break;
        case 5121:
          value = normalized ? float(bits) / 255.0f : float(bits);
          break;
        case 5122:
          value = normalized ? std::max(float(qint16(bits)) / 32767.0f, -1.0f) : float(qint16(bits));
          break;
        default:
          value = normalized ? float(bits) / 65535.0f : float(bits);
      }
      values.push_back(value);
    }
  }
  return values;
}

}  // namespace

GltfTriangles gltfTriangleLists(const QString& path) {
  GltfTriangles result;
  std::optional<Parsed> parsed = parse(path);
  if (!parsed) return result;
  QJsonObject root = parsed->root;
  const bool listed =
      root.value(QLatin1String("meshes")).isArray() && root.value(QLatin1String("accessors")).isArray() &&
      root.value(QLatin1String("bufferViews")).isArray() && root.value(QLatin1String("buffers")).isArray();
  QStringList skipped;
  QJsonArray accessors = root.value(QLatin1String("accessors")).toArray();
  QJsonArray views = root.value(QLatin1String("bufferViews")).toArray();
  QJsonArray buffers = root.value(QLatin1String("buffers")).toArray();
  QJsonArray meshes = root.value(QLatin1String("meshes")).toArray();
  QByteArray added;  // the index lists and float attributes made here, as one more buffer
  bool changed = false;
  Buffers buffersRead(*parsed, path);
  QHash<qint64, qsizetype> floatAccessor;  // a quantized accessor's float copy
  for (const auto& [key, mesh] : namedItems(parsed->root.value(QLatin1String("meshes")))) {
    QJsonArray primitives = mesh.value(QLatin1String("primitives")).toArray();
    bool meshChanged = false;
    for (qsizetype i = 0; i < primitives.size(); ++i) {
      QJsonObject primitive = primitives.at(i).toObject();
      QJsonObject attributes = primitive.value(QLatin1String("attributes")).toObject();
      for (const auto& [attribute, components] : kKernelAttributes) {
        const QJsonValue ref = attributes.value(QLatin1String(attribute));
        const QJsonObject accessor = itemOf(parsed->root.value(QLatin1String("accessors")), ref);
        if (!listed || !ref.isDouble() || integer(accessor, "componentType") == kFloat) continue;
        const qint64 index = ref.toInteger();
        if (!floatAccessor.contains(index)) {
          const std::optional<std::vector<float>> values =
              attributeFloats(accessor, components, parsed->root, buffersRead);
          if (!values) {
            result.error = QStringLiteral(
                               "Die glTF-Datei ist beschädigt: das Netz „%1“ hat Werte (%2), die sich nicht "
                               "lesen lassen")
                               .arg(meshName(parsed->root, key, mesh), QLatin1String(attribute));
            return result;
          }
          while (added.size() % 4 != 0) added.append('\0');
          const qsizetype at = added.size();
          QJsonArray low, high;
          for (int k = 0; k < components; ++k) {
            float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
            for (std::size_t v = std::size_t(k); v < values->size(); v += std::size_t(components)) {
              lo = std::min(lo, (*values)[v]);
              hi = std::max(hi, (*values)[v]);
            }
            low.append(values->empty() ? 0.0 : double(lo));
            high.append(values->empty() ? 0.0 : double(hi));
          }
          for (const float value : *values) {
            char bytes[4];
            qToLittleEndian<float>(value, bytes);
            added.append(bytes, 4);
          }
          views.append(QJsonObject{{QStringLiteral("buffer"), buffers.size()},
                                   {QStringLiteral("byteOffset"), at},
                                   {QStringLiteral("byteLength"), added.size() - at}});
          QJsonObject copy{{QStringLiteral("bufferView"), views.size() - 1},
                           {QStringLiteral("componentType"), kFloat},
                           {QStringLiteral("count"), integer(accessor, "count")},
                           {QStringLiteral("type"), accessor.value(QLatin1String("type"))}};
          if (QLatin1String(attribute) == QLatin1String("POSITION")) {
            copy.insert(QStringLiteral("min"), low);
            copy.insert(QStringLiteral("max"), high);
          }
          accessors.append(copy);
          floatAccessor.insert(index, accessors.size() - 1);
        }
        attributes.insert(QLatin1String(attribute), floatAccessor.value(index));
        primitive.insert(QStringLiteral("attributes"), attributes);
        primitives.replace(i, primitive);
        meshChanged = true;
      }
      const int mode = int(primitive.value(QLatin1String("mode")).toDouble(kTriangles));
      if (mode == kTriangles) continue;
      const QString name = meshName(parsed->root, key, mesh);
      if ((mode != kStrip && mode != kFan) || !listed) {
        const QString what = mode == kStrip || mode == kFan ? QStringLiteral("Streifen und Fächer in glTF 1")
                                                            : QStringLiteral("Punkte/Linien");
        skipped.append(QStringLiteral("Teil „%1“ übersprungen: %2 werden nicht gelesen").arg(name, what));
        continue;
      }
      const QJsonObject position =
          itemOf(parsed->root.value(QLatin1String("accessors")),
                 primitive.value(QLatin1String("attributes")).toObject().value(QLatin1String("POSITION")));
      const qint64 vertices = integer(position, "count");
      const std::optional<std::vector<quint32>> indices =
          primitiveIndices(primitive, vertices, *parsed, path);
      const bool inRange = indices && vertices >= 0 &&
                           std::all_of(indices->begin(), indices->end(),
                                       [&](quint32 index) { return qint64(index) < vertices; });
      if (!inRange) {
        result.error =
            QStringLiteral(
                "Die glTF-Datei ist beschädigt: der %1 „%2“ verweist auf Punkte, die es nicht gibt")
                .arg(mode == kStrip ? QStringLiteral("Dreiecksstreifen") : QStringLiteral("Dreiecksfächer"),
                     name);
        return result;
      }
      const std::vector<quint32> list = triangleList(*indices, mode);
      while (added.size() % 4 != 0) added.append('\0');
      const qsizetype at = added.size();
      for (const quint32 index : list) {
        for (int b = 0; b < 4; ++b) added.append(char((index >> (8 * b)) & 0xFF));
      }
      views.append(QJsonObject{{QStringLiteral("buffer"), buffers.size()},
                               {QStringLiteral("byteOffset"), at},
                               {QStringLiteral("byteLength"), added.size() - at}});
      accessors.append(QJsonObject{{QStringLiteral("bufferView"), views.size() - 1},
                                   {QStringLiteral("componentType"), 5125},
                                   {QStringLiteral("count"), qint64(list.size())},
                                   {QStringLiteral("type"), QStringLiteral("SCALAR")}});
      primitive.insert(QStringLiteral("indices"), accessors.size() - 1);
      primitive.insert(QStringLiteral("mode"), kTriangles);
      primitives.replace(i, primitive);
      meshChanged = true;
    }
    if (meshChanged) {
      QJsonObject changedMesh = mesh;
      changedMesh.insert(QStringLiteral("primitives"), primitives);
      meshes.replace(key.toInt(), changedMesh);
      changed = true;
    }
  }
  if (const qint64 deep = meshNodesTooDeep(parsed->root)) {
    skipped.append(QStringLiteral("%1 Knoten mit Netz tiefer als %2 Ebenen übersprungen")
                       .arg(deep)
                       .arg(kKernelNodeLevels));
  }
  result.note = skipped.join(QStringLiteral("; "));
  if (!changed && !(listed && mixesEmbeddedAndFiles(parsed->root))) return result;
  // The kernel's reader takes what a primitive holds either from files (a
  // GLB's binary chunk, buffer files) or from embedded data: a primitive drawing
  // on both it reads without its file parts, the indices as none and so its
  // vertices three by three. Every buffer goes into the copy embedded.
  for (qsizetype b = 0; b < buffers.size(); ++b) {
    QJsonObject buffer = buffers.at(b).toObject();
    const QString uri = buffer.value(QLatin1String("uri")).toString();
    if (isDataUri(uri)) continue;
    const QByteArray* bytes = buffersRead.of(QJsonValue(b));
    if (!bytes) {
      result.error =
          uri.isEmpty()
              ? QStringLiteral("glTF-Datei konnte nicht gelesen werden")
              : QStringLiteral("Die glTF-Datei verweist auf „%1“, das sich nicht lesen lässt").arg(uri);
      return result;
    }
    buffer.insert(QStringLiteral("byteLength"), bytes->size());
    buffer.insert(QStringLiteral("uri"),
                  QString::fromLatin1("data:application/octet-stream;base64," + bytes->toBase64()));
    buffers.replace(b, buffer);
  }
  if (!added.isEmpty()) {
    buffers.append(
        QJsonObject{{QStringLiteral("byteLength"), added.size()},
                    {QStringLiteral("uri"),
                     QString::fromLatin1("data:application/octet-stream;base64," + added.toBase64())}});
  }
  if (!floatAccessor.isEmpty()) {
    // What the extension asked of a reader is done.
    for (const char* list : {"extensionsRequired", "extensionsUsed"}) {
      if (!root.contains(QLatin1String(list))) continue;
      QJsonArray names;
      for (const QJsonValue& name : root.value(QLatin1String(list)).toArray()) {
        if (name.toString() != QLatin1String("KHR_mesh_quantization")) names.append(name);
      }
      root.insert(QLatin1String(list), names);
    }
  }
  root.insert(QStringLiteral("meshes"), meshes);
  root.insert(QStringLiteral("accessors"), accessors);
  root.insert(QStringLiteral("bufferViews"), views);
  root.insert(QStringLiteral("buffers"), buffers);
  const QByteArray json = QJsonDocument(root).toJson(QJsonDocument::Compact);
  result.rewritten = parsed->jsonChunkEnd >= 0 ? glbWithJson(json) : json;
  return result;
}

}  // namespace tvk::io
