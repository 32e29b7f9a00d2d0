// Targets that are not plain new files, for every family of writers: a named
// pipe, a link, a private file, a folder, a name near the system's limit and
// a device, at the main file and at each file written beside it (OBJ
// materials, glTF buffers, a drawing's inspection plan). A pipe or device is
// written into by the G-code writer and refused by the others, never
// replaced, and a refused companion leaves every file of the set as it was; a
// link is followed; permission bits stay; a name that fits fits its temporary
// too.
#include "app/startup/CommandLineActions.h"
#include "app/view/ImageFile.h"
#include "io/AtomicFile.h"
#include "io/Export.h"
#include "model/Document.h"
#include "tests/app/Fixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tvk::test {
namespace {

struct Family {
  const char* name;
  const char* suffix;
  bool streams;     // writes into a pipe or character device
  int longerNames;  // bytes by which the longest name of a set exceeds the target's
  // Writes to path; false with the message in *error.
  std::function<bool(const QString& path, QString* error)> write;
  // The bytes at path are what this family writes.
  std::function<bool(const QByteArray& bytes)> looksWritten;
  // The files written beside the main file, by the main file's path.
  std::function<QStringList(const QString& path)> companions = [](const QString&) { return QStringList(); };
  // The main file names its companions (OBJ materials, glTF buffers): they
  // go beside the file a link names, under names derived from it.
  bool namedInside = false;
};

QList<io::ExportBody> box() {
  return {io::ExportBody{QStringLiteral("Quader"), makeBox(10, 20, 30)}};
}

// The file at path with its suffix replaced.
QString withSuffix(const QString& path, const char* suffix) {
  const QFileInfo info(path);
  return info.dir().filePath(info.completeBaseName() + QLatin1String(suffix));
}

std::vector<Family> families() {
  const auto exported = [](const QString& path, QString* error) {
    return io::exportShapes(path, box(), {}, error);
  };
  return {
      {"exact (STEP)", ".step", false, 0, exported,
       [](const QByteArray& b) { return b.startsWith("ISO-10303-21;"); }},
      {"mesh (STL)", ".stl", false, 0, exported,
       // Binary STL: 80 bytes of header, the count, 50 bytes per triangle (a box: 12).
       [](const QByteArray& b) { return b.size() == 84 + 50 * 12; }},
      {"mesh (3MF)", ".3mf", false, 0, exported,
       [](const QByteArray& b) { return b.startsWith("PK\x03\x04"); }},
      {"mesh (GLB)", ".glb", false, 0, exported, [](const QByteArray& b) { return b.startsWith("glTF"); }},
      {"mesh (PLY)", ".ply", false, 0, exported, [](const QByteArray& b) { return b.startsWith("ply\n"); }},
      {"mesh with materials (OBJ)", ".obj", false, 0, exported,
       [](const QByteArray& b) { return b.contains("\nmtllib ") && b.contains("\nf "); },
       [](const QString& path) { return QStringList{withSuffix(path, ".mtl")}; }, true},
      {"mesh with buffer (glTF)", ".gltf", false, 0, exported,
       [](const QByteArray& b) { return b.contains("\"asset\"") && b.contains(".bin\""); },
       [](const QString& path) { return QStringList{withSuffix(path, ".bin")}; }, true},
      {"render (PNG)", ".png", false, 0,
       [](const QString& path, QString* error) {
         QImage image(4, 3, QImage::Format_RGB32);
         image.fill(Qt::darkCyan);
         return app::writeImageFile(image, path, error);
       },
       [](const QByteArray& b) { return b.startsWith("\x89PNG"); }},
      {"G-code", ".ngc", true, 0,
       [](const QString& path, QString* error) {
         return io::writeFileAtomic(path, "G21\nG90\nM30\n", error, io::SpecialTargets::WrittenInto);
       },
       [](const QByteArray& b) { return b == "G21\nG90\nM30\n"; }},
      {"drawing set", ".pdf", false, 10,
       [](const QString& path, QString* error) {
         const QString base = app::inspectionPlanBase(path);
         return io::writeFilesAtomic({{path, "%PDF-1.4 Zeichnung"},
                                      {base + QStringLiteral("_Pruefplan.pdf"), "%PDF-1.4 Plan"},
                                      {base + QStringLiteral("_Pruefplan.csv"), "Nr;Maß"}},
                                     error);
       },
       [](const QByteArray& b) { return b == "%PDF-1.4 Zeichnung"; },
       // The plan's files are named after the drawing's name as given.
       [](const QString& path) {
         const QString base = app::inspectionPlanBase(path);
         return QStringList{base + QStringLiteral("_Pruefplan.pdf"), base + QStringLiteral("_Pruefplan.csv")};
       }},
      {"part file", ".tvpart", false, 0,
       [](const QString& path, QString* error) { return model::Document().saveDocument(path, error); },
       [](const QByteArray& b) { return b.contains("\"format\": \"Tarvik-Bauteil\""); }},
  };
}

// A name of exactly `bytes` bytes ending in suffix, of two-byte letters.
QString nameOfBytes(int bytes, const QString& suffix) {
  const int stem = bytes - int(suffix.size());
  return QString(stem / 2, QChar(0xE4)) + QString(stem % 2, QLatin1Char('a')) + suffix;
}

mode_t modeOf(const QString& path, bool follow = false) {
  struct stat status {};
  const QByteArray native = QFile::encodeName(path);
  if ((follow ? ::stat(native.constData(), &status) : ::lstat(native.constData(), &status)) != 0) return 0;
  return status.st_mode;
}

QStringList entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Name);
}

TEST(OutputTarget, EveryWriterFamilyOnTargetsThatAreNoPlainNewFile) {
  const bool root = ::geteuid() == 0;
  for (const Family& family : families()) {
    SCOPED_TRACE(family.name);
    const QString suffix = QString::fromLatin1(family.suffix);

    {  // A named pipe that the test reads: the stream gets the bytes, the others refuse.
      TempDir dir;
      const QString pipe = dir.file(QStringLiteral("rohr") + suffix);
      ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
      const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
      ASSERT_GE(reader, 0);
      QString error;
      EXPECT_EQ(family.write(pipe, &error), family.streams) << error.toStdString();
      QByteArray got(1 << 16, '\0');
      const ssize_t read = ::read(reader, got.data(), got.size());
      got.truncate(std::max<ssize_t>(read, 0));
      ::close(reader);
      EXPECT_TRUE(S_ISFIFO(modeOf(pipe)));
      if (family.streams) {
        EXPECT_TRUE(family.looksWritten(got)) << got.toStdString();
      } else {
        EXPECT_TRUE(got.isEmpty());
        EXPECT_TRUE(error.contains(
            QStringLiteral("„%1“ ist keine gewöhnliche Datei, sondern eine benannte Pipe").arg(pipe)))
            << error.toStdString();
      }
      EXPECT_EQ(entries(dir.path()), QStringList{QFileInfo(pipe).fileName()});
    }

    {  // A link: the file it names gets the new bytes in its own folder, the
       // link stays. Files the main file names go beside that file, named
       // after it, and follow a link found there in turn.
      TempDir dir;
      QDir().mkpath(dir.file(QStringLiteral("echt")));
      const QString real = dir.write(QStringLiteral("echt/teil") + suffix, "alt");
      const QString link = dir.file(QStringLiteral("verweis") + suffix);
      ASSERT_TRUE(QFile::link(real, link));
      const QStringList companions = family.companions(family.namedInside ? real : link);
      for (const QString& companion : companions) {
        const QString named = companion + QStringLiteral(".alt");
        dir.write(QDir(dir.path()).relativeFilePath(named), "alt");
        ASSERT_TRUE(QFile::link(named, companion));
      }
      QString error;
      ASSERT_TRUE(family.write(link, &error)) << error.toStdString();
      EXPECT_TRUE(S_ISLNK(modeOf(link)));
      const QByteArray written = readAll(real);
      EXPECT_TRUE(family.looksWritten(written));
      for (const QString& companion : companions) {
        EXPECT_TRUE(S_ISLNK(modeOf(companion))) << companion.toStdString();
        EXPECT_NE(readAll(companion + QStringLiteral(".alt")), "alt") << companion.toStdString();
        if (family.namedInside) EXPECT_TRUE(written.contains(QFileInfo(companion).fileName().toUtf8()));
      }
      EXPECT_EQ(entries(dir.file(QStringLiteral("echt"))).filter(QStringLiteral(".~")), QStringList{});
    }

    {  // A private file stays private.
      TempDir dir;
      const QString file = dir.write(QStringLiteral("geheim") + suffix, "alt");
      ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0600), 0);
      QString error;
      ASSERT_TRUE(family.write(file, &error)) << error.toStdString();
      EXPECT_TRUE(family.looksWritten(readAll(file)));
      EXPECT_EQ(modeOf(file) & 07777, mode_t(0600));
    }

    {  // A name at the system's limit of 255 bytes (the set's longest name) is
       // written, and no temporary stays; one byte more is refused in German,
       // with nothing written.
      TempDir dir;
      const QString file = dir.file(nameOfBytes(255 - family.longerNames, suffix));
      QString error;
      ASSERT_TRUE(family.write(file, &error)) << error.toStdString();
      EXPECT_TRUE(family.looksWritten(readAll(file)));
      EXPECT_EQ(entries(dir.path()).size(), 1 + family.companions(file).size())
          << entries(dir.path()).join(' ').toStdString();
      TempDir other;
      EXPECT_FALSE(family.write(other.file(nameOfBytes(256 - family.longerNames, suffix)), &error));
      EXPECT_TRUE(error.endsWith(QStringLiteral("der Dateiname ist zu lang"))) << error.toStdString();
      EXPECT_EQ(entries(other.path()), QStringList{});
    }

    // The system's null device, made in the scratch folder where the test may.
    TempDir dir;
    const QString device = dir.file(QStringLiteral("null") + suffix);
    if (!root || ::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) continue;
    QString error;
    EXPECT_EQ(family.write(device, &error), family.streams) << error.toStdString();
    EXPECT_TRUE(S_ISCHR(modeOf(device)));
    if (!family.streams) {
      EXPECT_TRUE(
          error.contains(QStringLiteral("„%1“ ist keine gewöhnliche Datei, sondern ein Gerät").arg(device)))
          << error.toStdString();
    }
    // No set beside it either: the sidecars' names derive from the target.
    EXPECT_EQ(entries(dir.path()), QStringList{QFileInfo(device).fileName()});
  }
}

// Each file written beside the main file is a target as the main file is: a
// pipe, a device or a folder in its place is refused by name, and then none
// of the set's files is written, nor an old one replaced; a private file
// stays private, and a link is followed also onto another file system.
TEST(OutputTarget, FilesBesideTheMainFileFollowTheSameRules) {
  const bool root = ::geteuid() == 0;
  for (const Family& family : families()) {
    const QString suffix = QString::fromLatin1(family.suffix);
    for (int k = 0; k < family.companions(QStringLiteral("x") + suffix).size(); ++k) {
      SCOPED_TRACE(std::string(family.name) + ", companion " + std::to_string(k));
      const auto companionOf = [&](const TempDir& dir) {
        return family.companions(dir.file(QStringLiteral("teil") + suffix)).at(k);
      };
      const auto refused = [&](const TempDir& dir, const QString& what) {
        const QString main = dir.file(QStringLiteral("teil") + suffix);
        const QStringList before = entries(dir.path());
        QString error;
        EXPECT_FALSE(family.write(main, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("„%1“ ").arg(companionOf(dir)) + what))
            << error.toStdString();
        EXPECT_EQ(entries(dir.path()), before);
      };

      {  // A pipe nobody reads: refused at once, without blocking.
        TempDir dir;
        ASSERT_EQ(::mkfifo(QFile::encodeName(companionOf(dir)).constData(), 0644), 0);
        refused(dir, QStringLiteral("ist keine gewöhnliche Datei, sondern eine benannte Pipe"));
      }
      {  // A folder of the companion's name; the earlier main file stays.
        TempDir dir;
        dir.write(QStringLiteral("teil") + suffix, "alt");
        ASSERT_TRUE(QDir().mkpath(companionOf(dir)));
        refused(dir, QStringLiteral("ist ein Ordner"));
        EXPECT_EQ(readAll(dir.file(QStringLiteral("teil") + suffix)), "alt");
      }
      if (root) {
        TempDir dir;
        if (::mknod(QFile::encodeName(companionOf(dir)).constData(), S_IFCHR | 0666, makedev(1, 3)) == 0)
          refused(dir, QStringLiteral("ist keine gewöhnliche Datei, sondern ein Gerät"));
      }
      {  // A private companion stays private.
        TempDir dir;
        const QString companion = companionOf(dir);
        dir.write(QFileInfo(companion).fileName(), "alt");
        ASSERT_EQ(::chmod(QFile::encodeName(companion).constData(), 0600), 0);
        QString error;
        ASSERT_TRUE(family.write(dir.file(QStringLiteral("teil") + suffix), &error)) << error.toStdString();
        EXPECT_NE(readAll(companion), "alt");
        EXPECT_EQ(modeOf(companion) & 07777, mode_t(0600));
      }
      {  // A link onto another file system, where one is at hand: the file it
         // names gets the bytes, the link stays.
        TempDir dir;
        QTemporaryDir elsewhere(QStringLiteral("/dev/shm/tarvik-test-XXXXXX"));
        struct stat here {
        }, there{};
        if (!elsewhere.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0 ||
            ::stat(QFile::encodeName(elsewhere.path()).constData(), &there) != 0 ||
            here.st_dev == there.st_dev)
          continue;
        const QString named = QDir(elsewhere.path()).filePath(QStringLiteral("fern"));
        QFile file(named);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("alt") == 3);
        file.close();
        ASSERT_TRUE(QFile::link(named, companionOf(dir)));
        QString error;
        ASSERT_TRUE(family.write(dir.file(QStringLiteral("teil") + suffix), &error)) << error.toStdString();
        EXPECT_TRUE(S_ISLNK(modeOf(companionOf(dir))));
        EXPECT_NE(readAll(named), "alt");
        EXPECT_EQ(entries(elsewhere.path()), QStringList{QStringLiteral("fern")});
      }
    }
  }
}

// A link that names a missing file makes that file; the link stays.
TEST(OutputTarget, DanglingLinkMakesTheFileItNames) {
  TempDir dir;
  const QString link = dir.file(QStringLiteral("neu.step"));
  ASSERT_TRUE(QFile::link(QStringLiteral("ziel.step"), link));
  QString error;
  ASSERT_TRUE(io::exportShapes(link, box(), {}, &error)) << error.toStdString();
  EXPECT_TRUE(S_ISLNK(modeOf(link)));
  EXPECT_TRUE(readAll(dir.file(QStringLiteral("ziel.step"))).startsWith("ISO-10303-21;"));
}

}  // namespace
}  // namespace tvk::test
