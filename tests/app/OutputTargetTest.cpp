// Targets that are not plain new files, for every family of writers: a named
// pipe, a link, a private file, a name near the system's limit and a device.
// A pipe or device is written into by the G-code writer and refused by the
// others, never replaced; a link is followed; permission bits stay; a name
// that fits fits its temporary too.
#include "app/startup/CommandLineActions.h"
#include "io/AtomicFile.h"
#include "io/Export.h"
#include "model/Document.h"
#include "tests/app/Fixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
  bool streams;  // writes into a pipe or character device
  int longerNames;  // bytes by which the longest name of a set exceeds the target's
  // Writes to path; false with the message in *error.
  std::function<bool(const QString& path, QString* error)> write;
  // The bytes at path are what this family writes.
  std::function<bool(const QByteArray& bytes)> looksWritten;
};

QList<io::ExportBody> box() {
  return {io::ExportBody{QStringLiteral("Quader"), makeBox(10, 20, 30)}};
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
      {"mesh (3MF)", ".3mf", false, 0, exported, [](const QByteArray& b) { return b.startsWith("PK\x03\x04"); }},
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
       [](const QByteArray& b) { return b == "%PDF-1.4 Zeichnung"; }},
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
        EXPECT_TRUE(error.contains(QStringLiteral("„%1“ ist keine gewöhnliche Datei, sondern eine benannte Pipe")
                                       .arg(pipe)))
            << error.toStdString();
      }
      EXPECT_EQ(entries(dir.path()), QStringList{QFileInfo(pipe).fileName()});
    }

    {  // A link: the file it names gets the new bytes in its own folder, the link stays.
      TempDir dir;
      QDir().mkpath(dir.file(QStringLiteral("echt")));
      const QString real = dir.write(QStringLiteral("echt/teil") + suffix, "alt");
      const QString link = dir.file(QStringLiteral("verweis") + suffix);
      ASSERT_TRUE(QFile::link(real, link));
      QString error;
      ASSERT_TRUE(family.write(link, &error)) << error.toStdString();
      EXPECT_TRUE(S_ISLNK(modeOf(link)));
      EXPECT_TRUE(family.looksWritten(readAll(real)));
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
      EXPECT_EQ(entries(dir.path()).size(), family.longerNames ? 3 : 1) << entries(dir.path()).join(' ').toStdString();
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
      EXPECT_TRUE(error.contains(QStringLiteral("„%1“ ist keine gewöhnliche Datei, sondern ein Gerät").arg(device)))
          << error.toStdString();
    }
    // No set beside it either: the sidecars' names derive from the target.
    EXPECT_EQ(entries(dir.path()), QStringList{QFileInfo(device).fileName()});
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
