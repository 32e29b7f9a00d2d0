// The program's own command line, run as a separate process as a user would.
#include "app/automation/ExampleModels.h"
#include "tests/app/TarvikProcess.h"

#include <gtest/gtest.h>

namespace tvk::test {
namespace {

TEST(CommandLine, VersionPrintsNameAndVersion) {
  const TarvikRun r = runTarvik({QStringLiteral("--version")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.trimmed(), QStringLiteral("Tarvik 2.3.5"));
}

TEST(CommandLine, HelpListsOptionsInOrderAndHidesTestCrash) {
  const TarvikRun r = runTarvik({QStringLiteral("--help")});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.contains(QStringLiteral("Tarvik – parametrisches 3D-CAD")));
  EXPECT_FALSE(r.out.contains(QStringLiteral("test-crash")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("datei")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("--size <size>")));
  // Registration order is kept in the help text.
  const QStringList order = {"--demo",          "--screenshot",  "--size",           "--edit-sketch",
                             "--command",       "--sketch-tool", "--render-icon",    "--convert",
                             "--drawing ",      "--render ",     "--simulate",       "--batch",
                             "--analysis",      "--turntable",   "--drawing-extras", "--drawing-export",
                             "--sketch-extras", "--cam",         "--macro",          "--topopt-demo",
                             "--doc-extras",    "--instructions"};
  qsizetype last = -1;
  for (const QString& name : order) {
    const qsizetype at = r.out.indexOf(name);
    ASSERT_GT(at, last) << name.toStdString();
    last = at;
  }
}

// The help is German through and through (Qt's own headings and option
// texts are English) and names every example model.
TEST(CommandLine, HelpIsGermanAndNamesEveryExample) {
  const TarvikRun r = runTarvik({QStringLiteral("--help")});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.startsWith(QStringLiteral("Aufruf: "))) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("tarvik [Optionen] datei\n"))) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains(QStringLiteral("\nOptionen:\n")));
  EXPECT_TRUE(r.out.contains(QStringLiteral("\nArgumente:\n")));
  for (const char* english : {"Usage", "Options:", "Arguments:", "Displays", "[options]"})
    EXPECT_FALSE(r.out.contains(QString::fromLatin1(english))) << english;
  for (const QString& key : app::exampleKeys()) EXPECT_TRUE(r.out.contains(key)) << key.toStdString();
  EXPECT_EQ(r.err, QString());
}

// The parser refuses a mistyped option with a display at hand and over a
// plain terminal without one alike.
TEST(CommandLine, UnknownOptionFails) {
  for (const QStringList& env : {QStringList{QStringLiteral("QT_QPA_PLATFORM=offscreen")}, QStringList{}}) {
    SCOPED_TRACE(env.join(QLatin1Char(' ')).toStdString());
    TarvikCall call;
    call.args = {QStringLiteral("--gibtsnicht")};
    call.env = env;
    const TarvikRun r = runTarvik(call);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, QStringLiteral("Tarvik: Unbekannte Option „gibtsnicht“\n"));
    EXPECT_EQ(r.out, QString());
  }
}

}  // namespace
}  // namespace tvk::test
