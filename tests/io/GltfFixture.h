// glTF files made by code, for the reader's checks: each part is one node
// holding one mesh of one primitive, and all data lies in one embedded
// Base64 buffer, so that a test can change any entry before it writes the file.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <vector>

namespace tvk::test {

struct GltfPart {
  QString name;                  // of the node and of its mesh
  int mode = 4;                  // 4 triangles, 5 strip, 6 fan, 0 points
  std::vector<float> positions;  // x, y, z of each vertex, in metres
  std::vector<quint32> indices;  // none: the vertices in their order
  QJsonObject placement;         // the node's rotation, scale, translation or matrix
};

QJsonObject gltfOf(const std::vector<GltfPart>& parts);

QByteArray gltfText(const QJsonObject& gltf);

// The corners of a 1 m cube, and its twelve triangles facing outwards.
GltfPart gltfCube(const QString& name);

}  // namespace tvk::test
