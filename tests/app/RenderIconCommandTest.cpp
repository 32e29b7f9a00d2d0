// tarvik --render-icon GRÖSSE:DATEI, possibly repeated.
#include "tests/app/TarvikProcess.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

struct IconCase {
  const char* label;
  QStringList values;
  int code;
  std::vector<std::pair<const char*, int>> written;  // file and its edge length
  QStringList absent;
};

class RenderIcon : public ::testing::TestWithParam<IconCase> {};

TEST_P(RenderIcon, WritesEachValueUntilTheFirstBadOne) {
  const IconCase& c = GetParam();
  TempDir dir;
  QDir(dir.path()).mkdir(QStringLiteral("icons"));
  QStringList args;
  for (const QString& value : c.values) args << QStringLiteral("--render-icon") << value;
  const TarvikRun r = runTarvik(args, dir.path());
  EXPECT_EQ(r.code, c.code) << r.err.toStdString();
  EXPECT_EQ(r.err.isEmpty(), c.code == 0) << r.err.toStdString();
  for (const auto& [file, size] : c.written) {
    const QImage image(dir.file(QString::fromUtf8(file)));
    EXPECT_EQ(image.size(), QSize(size, size)) << file;
    // The icon is drawn, not left transparent: its centre is the cube.
    EXPECT_GT(qAlpha(image.pixel(size / 2, size / 2)), 200) << file;
  }
  for (const QString& file : c.absent) EXPECT_FALSE(QFile::exists(dir.file(file))) << file.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Values, RenderIcon,
    ::testing::Values(
        IconCase{"TwoSizes", {"48:a.png", "256:icons/b.png"}, 0, {{"a.png", 48}, {"icons/b.png", 256}}, {}},
        IconCase{"StopsAtSizeZero",
                 {"256:icons/a.png", "0:b.png", "16:c.png"},
                 1,
                 {{"icons/a.png", 256}},
                 {"b.png", "c.png"}},
        IconCase{"NoFileName", {"64:"}, 1, {}, {"64"}},
        IconCase{"SizeNotNumber", {"abc:a.png"}, 1, {}, {"a.png"}},
        IconCase{"SizeBeyondAnyIcon", {"2000000000:a.png"}, 1, {}, {"a.png"}},
        IconCase{"FileNameKeepsColons", {"32:x:y.png"}, 0, {{"x:y.png", 32}}, {}},
        IconCase{"FolderMissing", {"32:fehlt/a.png", "16:b.png"}, 1, {}, {"b.png"}}),
    [](const auto& info) { return std::string(info.param.label); });

// A value naming an existing file in a format that cannot be written (the
// icon's own SVG, a text file) fails and leaves that file as it was.
TEST(RenderIcon, FailedWriteKeepsTheExistingFile) {
  TempDir dir;
  const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n";
  dir.write(QStringLiteral("tarvik.svg"), svg);
  const TarvikRun r =
      runTarvik({QStringLiteral("--render-icon"), QStringLiteral("64:tarvik.svg")}, dir.path());
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.contains(QStringLiteral("tarvik.svg konnte nicht geschrieben werden")))
      << r.err.toStdString();
  EXPECT_EQ(readAll(dir.file(QStringLiteral("tarvik.svg"))), svg);
}

}  // namespace
}  // namespace tvk::test
