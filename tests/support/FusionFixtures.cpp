#include "tests/support/FusionFixtures.h"

#include "io/ZipWriter.h"
#include "tests/support/SabFixtures.h"
#include "tests/support/SabModel.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace tvk::test {

QByteArray zipArchive(const ArchiveEntries& entries, bool stored) {
  ZipWriter writer;
  for (const auto& [name, data] : entries) writer.add(name, data, !stored);
  return writer.finish();
}

QByteArray previewPng(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(QColor(40, 60, 90));
  QPainter painter(&image);
  painter.setBrush(QColor(230, 160, 40));
  painter.setPen(Qt::NoPen);
  painter.drawRect(width / 4, height / 4, width / 2, height / 2);
  painter.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return png;
}

QByteArray sabBoxesAndSheets(int solids, int sheets) {
  SabModel m;
  double x = 0;
  for (int i = 0; i < solids; ++i) {
    const double size = 10.0 * (i + 1);
    sabSolid(m, sabBoxFaces(m, {x, 0, 0}, {size, size, size}));
    x += size + 5;
  }
  for (int i = 0; i < sheets; ++i) {
    sabSolid(m, sabSquareFaces(m, {x, 0, 0}, 10));
    x += 15;
  }
  return m.write();
}

QByteArray sabSharedBodies(int count, bool empty) {
  SabModel m;
  const std::int64_t box = empty ? -1 : m.lump({m.shell(sabBoxFaces(m, {0, 0, 0}, {10, 10, 10}))});
  for (int i = 0; i < count; ++i)
    m.body(empty ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{box});
  return m.write();
}

QByteArray fusionDesign(const QByteArray& blob, bool stored) {
  return zipArchive({{QStringLiteral("Previews/preview.png"), previewPng()},
                     {QStringLiteral("Manifest.dat"), QByteArrayLiteral("Tarvik Testdaten")},
                     {QStringLiteral("FusionAssetName[Active]/Breps.BlobParts/body.smb"), blob}},
                    stored);
}

QByteArray fusionNested(int levels) {
  QByteArray inner;
  for (int level = levels; level >= 0; --level) {
    SabModel m;
    const double size = 10.0 * (level + 1);
    sabSolid(m, sabBoxFaces(m, {0, 100.0 * level, 0}, {size, size, size}));
    ArchiveEntries entries = {{QStringLiteral("body.smb"), m.write()}};
    if (!inner.isEmpty()) entries.emplace_back(QStringLiteral("level%1.f3d").arg(level + 1), inner);
    inner = zipArchive(entries);
  }
  return inner;
}

ArchiveEntries fusionFixtureSet() {
  ArchiveEntries set;
  // Three solids and a box whose top is a spline surface.
  {
    SabModel m;
    for (int i = 0; i < 3; ++i) {
      const double size = 10.0 * (i + 1);
      sabSolid(m, sabBoxFaces(m, {35.0 * i, 0, 0}, {size, size, size}));
    }
    sabSolid(m, sabCylinderFaces(m, {120, 10, 0}, 8, 25));
    sabSolid(m, sabBoxFaces(m, {0, 50, 0}, {40, 20, 10}, true));
    set.emplace_back(QStringLiteral("Halter.f3d"), fusionDesign(m.write()));
  }
  set.emplace_back(QStringLiteral("Gespeichert.f3d"), fusionDesign(sabBoxesAndSheets(1, 1), true));
  set.emplace_back(QStringLiteral("Halter-Bleche.f3d"), fusionDesign(sabBoxesAndSheets(1, 2)));
  set.emplace_back(QStringLiteral("Nur-Bleche.f3d"), fusionDesign(sabBoxesAndSheets(0, 2)));
  set.emplace_back(QStringLiteral("Gross.f3d"),
                   zipArchive({{QStringLiteral("Preview.PNG"), previewPng()},
                               {QStringLiteral("BODY1.SMB"), sabBoxesAndSheets(1, 0)}}));
  set.emplace_back(QStringLiteral("Archiv.f3z"),
                   zipArchive({{QStringLiteral("design.f3d"), fusionDesign(sabBoxesAndSheets(2, 0))}}, true));
  set.emplace_back(QStringLiteral("Verschachtelt.f3d"), fusionNested(4));
  set.emplace_back(
      QStringLiteral("Ohne-Koerper.f3d"),
      zipArchive({{QStringLiteral("preview.png"), previewPng()}, {QStringLiteral("Manifest.dat"), "x"}}));
  set.emplace_back(QStringLiteral("Kaputt.f3d"), fusionDesign(sabBoxesAndSheets(1, 0).left(200)));
  set.emplace_back(QStringLiteral("Kein-Zip.f3d"), QByteArrayLiteral("Dies ist kein ZIP-Archiv"));
  // Five million one-byte tags deflate to a few kilobytes.
  {
    SabWriter w;
    w.begin("attrib");
    QByteArray tags = w.finish(false);
    tags.append(QByteArray(5'000'000, '\x0a'));
    set.emplace_back(QStringLiteral("Einbyte-Tags.f3d"), fusionDesign(tags));
  }
  return set;
}

}  // namespace tvk::test
