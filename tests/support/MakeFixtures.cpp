// The fixture step: writes the generated foreign-format files into the
// folder given as the only argument, one subfolder per format.
#include "tests/support/FusionFixtures.h"
#include "tests/support/SabFixtures.h"

#include <QGuiApplication>

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

bool write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) return true;
  std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
    return 2;
  }
  // Previews are painted.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  using tvk::test::SabWriter;
  const QDir root(QString::fromLocal8Bit(argv[1]));
  bool ok = root.mkpath(QStringLiteral("sab"));
  ok = write(root.filePath(QStringLiteral("sab/edges-asm8.sab")),
             tvk::test::sabEdgeSampler(SabWriter::Magic::Asm8)) &&
       ok;
  ok = write(root.filePath(QStringLiteral("sab/edges-asm4.sab")),
             tvk::test::sabEdgeSampler(SabWriter::Magic::Asm4)) &&
       ok;
  ok = write(root.filePath(QStringLiteral("sab/edges-acis.sab")),
             tvk::test::sabEdgeSampler(SabWriter::Magic::Acis)) &&
       ok;
  ok = root.mkpath(QStringLiteral("sab/hostile")) && ok;
  for (const auto& [name, bytes] : tvk::test::sabHostileBlobs())
    ok = write(root.filePath(QStringLiteral("sab/hostile/") + name), bytes) && ok;
  ok = root.mkpath(QStringLiteral("fusion")) && ok;
  for (const auto& [name, bytes] : tvk::test::fusionFixtureSet())
    ok = write(root.filePath(QStringLiteral("fusion/") + name), bytes) && ok;
  return ok ? 0 : 1;
}
