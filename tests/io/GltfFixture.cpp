#include "tests/io/GltfFixture.h"

#include <QDataStream>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

namespace tvk::test {

QJsonObject gltfOf(const std::vector<GltfPart>& parts) {
  QByteArray buffer;
  QDataStream out(&buffer, QIODevice::WriteOnly);
  out.setByteOrder(QDataStream::LittleEndian);
  out.setFloatingPointPrecision(QDataStream::SinglePrecision);
  QJsonArray nodes, meshes, accessors, views, rootNodes;
  const auto addView = [&](qsizetype from) {
    views.append(QJsonObject{{"buffer", 0}, {"byteOffset", from}, {"byteLength", buffer.size() - from}});
    return views.size() - 1;
  };
  for (const GltfPart& part : parts) {
    const qsizetype positionsAt = buffer.size();
    for (const float value : part.positions) out << value;
    accessors.append(QJsonObject{{"bufferView", addView(positionsAt)},
                                 {"componentType", 5126},
                                 {"count", qint64(part.positions.size() / 3)},
                                 {"type", "VEC3"}});
    QJsonObject primitive{{"attributes", QJsonObject{{"POSITION", accessors.size() - 1}}},
                          {"mode", part.mode}};
    if (!part.indices.empty()) {
      const qsizetype indicesAt = buffer.size();
      for (const quint32 index : part.indices) out << index;
      accessors.append(QJsonObject{{"bufferView", addView(indicesAt)},
                                   {"componentType", 5125},
                                   {"count", qint64(part.indices.size())},
                                   {"type", "SCALAR"}});
      primitive.insert("indices", accessors.size() - 1);
    }
    meshes.append(QJsonObject{{"name", part.name}, {"primitives", QJsonArray{primitive}}});
    QJsonObject node = part.placement;
    node.insert("name", part.name);
    node.insert("mesh", meshes.size() - 1);
    rootNodes.append(nodes.size());
    nodes.append(node);
  }
  return QJsonObject{
      {"asset", QJsonObject{{"version", "2.0"}}},
      {"scene", 0},
      {"scenes", QJsonArray{QJsonObject{{"nodes", rootNodes}}}},
      {"nodes", nodes},
      {"meshes", meshes},
      {"accessors", accessors},
      {"bufferViews", views},
      {"buffers", QJsonArray{QJsonObject{{"byteLength", buffer.size()},
                                         {"uri", QString::fromLatin1("data:application/octet-stream;base64," +
                                                                     buffer.toBase64())}}}},
  };
}

QByteArray gltfText(const QJsonObject& gltf) {
  return QJsonDocument(gltf).toJson(QJsonDocument::Compact);
}

GltfPart gltfCube(const QString& name) {
  GltfPart cube;
  cube.name = name;
  for (int i = 0; i < 8; ++i) {
    cube.positions.insert(cube.positions.end(), {float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1)});
  }
  cube.indices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                  2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
  return cube;
}

}  // namespace tvk::test
